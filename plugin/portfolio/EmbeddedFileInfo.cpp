#include "portfolio/EmbeddedFileInfo.h"

#include <utility>

CEmbeddedFileInfo::CEmbeddedFileInfo() { Fields.InitHashTable(10); }

CEmbeddedFileInfo::CEmbeddedFileInfo(const CEmbeddedFileInfo& other) : CEmbeddedFileInfo() { Copy(other); }

CEmbeddedFileInfo& CEmbeddedFileInfo::operator=(const CEmbeddedFileInfo& other) {
  Copy(other);
  return *this;
}

CEmbeddedFileInfo::~CEmbeddedFileInfo() = default;

void CEmbeddedFileInfo::Copy(const CEmbeddedFileInfo& other) {
  if (&other == this) return;
  Path = other.Path;
  FileName = other.FileName;
  Size = other.Size;
  Description = other.Description;
  ModDate = other.ModDate;
  CreationDate = other.CreationDate;
  MD5 = other.MD5;
  // Taken before anything is replaced: the other record may sit inside
  // this one's child list.
  CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&> children(other.Attachments);
  CMapStringToStringW fields(other.Fields);
  ObjectNumber = other.ObjectNumber;
  DocumentID = other.DocumentID;
  Attachments = std::move(children);
  Fields.RemoveAll();
  POSITION pos = fields.GetStartPosition();
  while (pos) {
    CStringW key, value;
    fields.GetNextAssoc(pos, key, value);
    Fields.SetAt(key, value);
  }
}
