// What the manual split keeps for one output document of its tree: the
// item's name and whether it is the output file name, the document
// information to write into the output, and how the output is mailed. A
// plain value, copied by value.
#pragma once

#include "base/CString.h"

class COutputDocumentInfo {
 public:
  // The item's text; the output file name when CustomName is set.
  CStringW Name;
  // True: the output is written under Name; false: Name is only shown and
  // the output is named by the naming settings.
  bool CustomName = false;
  // Name was typed or chosen in the name field of the document's
  // properties, where a path is honoured; names read from files are names.
  bool NameTypedInDialog = false;
  bool EmailEnabled = false;
  // Show the mail client's confirmation for each message.
  bool EmailDialog = true;
  CStringA EmailSubject;
  CStringA EmailBody;
  CStringA EmailTo;
  CStringA EmailCc;
  CStringA EmailBcc;
  // Write the document information below into the output.
  bool OverwriteProperties = false;
  CStringA Title;
  CStringA Author;
  CStringA Subject;
  CStringA Keywords;
};
