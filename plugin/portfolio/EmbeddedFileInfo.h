// One embedded file or portfolio entry of a document: what enumeration and
// extraction learn of it, the files found inside it, and its named values.
// A value type: copies are deep (child list and field map included).
#pragma once

#include <cstdint>

#include "base/CString.h"
#include "mfc/Collections.h"

class CEmbeddedFileInfo {
 public:
  CEmbeddedFileInfo();
  CEmbeddedFileInfo(const CEmbeddedFileInfo& other);
  // Moved, not copied, when a list of thousands of records grows.
  CEmbeddedFileInfo(CEmbeddedFileInfo&& other) noexcept = default;
  CEmbeddedFileInfo& operator=(const CEmbeddedFileInfo& other);
  // Moved in too (the other record may sit in this one's child list); the
  // other is left empty, as a new record.
  CEmbeddedFileInfo& operator=(CEmbeddedFileInfo&& other) noexcept;
  ~CEmbeddedFileInfo();

  // Assigns every member of the other record to this one.
  void Copy(const CEmbeddedFileInfo& other);

  // Named values: stored under the key, replacing an earlier
  // value; read back, empty when absent.
  void SetFieldValue(const CStringW& key, const CStringW& value) { Fields.SetAt(key, value); }
  CStringW GetFieldValue(const CStringW& key) const;
  // Every field of the other record, overwriting equal keys.
  void MergeFields(const CEmbeddedFileInfo& other);
  // Appends copies of every record below this one, depth first (each
  // attachment, then what lies below it), without recursion.
  void CollectDescendants(CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&>& out) const;

  CStringW Path;         // file name from the file specification; after extraction the file written
  CStringW FileName;     // cleaned name the file was saved under
  uint64_t Size = 0;     // bytes
  CStringW Description;  // "Desc" of the file specification, "Contents" of an annotation
  CStringW ModDate;      // PDF dates as stored
  CStringW CreationDate;
  CStringW MD5;                                                     // 32 lower-case hexadecimal digits, or empty
  CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&> Attachments;  // files found inside this one
  int ObjectNumber = 0;  // of the file specification or annotation dictionary
  CStringW DocumentID;
  int ContainerDepth = 0;  // containers around the file (0: the input's own files)
  // An archive or message that was unpacked: what came out follows it in
  // its list; it keeps its report rows and nothing else is done with it.
  bool Expanded = false;
  CMapStringToStringW Fields;  // named values (collection item and the like)
};
