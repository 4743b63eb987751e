// One embedded file or portfolio entry of a document: what enumeration and
// extraction learn of it, the files found inside it, and its named values.
// A value type: copies are deep (child list and field map included).
#pragma once

#include <cstdint>

#include "mfc/CString.h"
#include "mfc/Collections.h"

class CEmbeddedFileInfo {
 public:
  CEmbeddedFileInfo();
  CEmbeddedFileInfo(const CEmbeddedFileInfo& other);
  CEmbeddedFileInfo& operator=(const CEmbeddedFileInfo& other);
  ~CEmbeddedFileInfo();

  // Assigns every member of the other record to this one.
  void Copy(const CEmbeddedFileInfo& other);

  CStringW Path;         // file name from the file specification; after extraction the file written
  CStringW FileName;     // cleaned name the file was saved under
  uint64_t Size = 0;     // bytes
  CStringW Description;  // "Desc" of the file specification, "Contents" of an annotation
  CStringA ModDate;      // PDF dates as stored
  CStringA CreationDate;
  CStringA MD5;  // 32 lower-case hexadecimal digits, or empty
  CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&> Attachments;  // files found inside this one
  int ObjectNumber = 0;  // of the file specification or annotation dictionary
  CStringA DocumentID;
  CMapStringToStringW Fields;  // named values (collection item and the like)
};
