// Split profiles: files (".apr") holding a whole split command in the
// settings-file format, saved and loaded by the split settings, the command
// mode and the document-specific rules; and clearing the split settings.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CSplitCommand;

// The file dialogs' filter for profiles.
extern const char kSplitProfileFilter[];

// The name offered when saving a profile: the last profile path used, else
// the language table's "IDS_DEFAULT" text.
CStringW GetDefaultSplitProfilePath();

// Reads the profile at path (blanks around it removed) into the command and
// remembers the path as the last one used. False when the file holds no
// settings (the command is unchanged) or is not a whole split command (what
// was read stays).
bool LoadSplitProfile(const CStringW& path, CSplitCommand& command);
// The settings of the profile at path (blanks around it removed; the
// default name for none), the path remembered as the last one used; null
// when the file holds no settings. The caller owns the cabinet.
ASCab ReadSplitProfile(const CStringW& path);
// Writes the command to path and remembers the path; false when it could
// not be written.
bool SaveSplitProfile(const CStringW& path, const CSplitCommand& command);

// Back to a new command's settings: default output, security and naming
// settings, equal-size documents, no output documents; the split's manual
// output documents are emptied too.
void ClearSplitSettings(CSplitCommand& command);
