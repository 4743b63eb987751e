#include "portfolio/EmbeddedFileInfo.h"

#include <utility>
#include <vector>

// The field table is made at the first field: most records never get one.
CEmbeddedFileInfo::CEmbeddedFileInfo() { Fields.InitHashTable(10, FALSE); }

CEmbeddedFileInfo::CEmbeddedFileInfo(const CEmbeddedFileInfo& other) : CEmbeddedFileInfo() { Copy(other); }

CEmbeddedFileInfo& CEmbeddedFileInfo::operator=(const CEmbeddedFileInfo& other) {
  Copy(other);
  return *this;
}

CEmbeddedFileInfo& CEmbeddedFileInfo::operator=(CEmbeddedFileInfo&& other) noexcept {
  if (&other == this) return *this;
  // Taken whole before anything of this record goes, which may hold it.
  CEmbeddedFileInfo taken(std::move(other));
  other.Fields.InitHashTable(10, FALSE);
  Path = std::move(taken.Path);
  FileName = std::move(taken.FileName);
  Size = taken.Size;
  Description = std::move(taken.Description);
  ModDate = std::move(taken.ModDate);
  CreationDate = std::move(taken.CreationDate);
  MD5 = std::move(taken.MD5);
  Attachments = std::move(taken.Attachments);
  ObjectNumber = taken.ObjectNumber;
  DocumentID = std::move(taken.DocumentID);
  ContainerDepth = taken.ContainerDepth;
  Expanded = taken.Expanded;
  Fields = std::move(taken.Fields);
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
  ObjectNumber = other.ObjectNumber;
  DocumentID = other.DocumentID;
  ContainerDepth = other.ContainerDepth;
  Expanded = other.Expanded;
  // Most records have neither children nor fields (every file out of an
  // archive): nothing to copy, and nothing to allocate for it.
  if (other.Attachments.IsEmpty() && other.Fields.IsEmpty()) {
    Attachments.RemoveAll();
    Fields.RemoveAll();
    return;
  }
  // Taken before anything is replaced: the other record may sit inside
  // this one's child list.
  CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&> children(other.Attachments);
  CMapStringToStringW fields(other.Fields);
  Attachments = std::move(children);
  Fields.RemoveAll();
  POSITION pos = fields.GetStartPosition();
  while (pos) {
    CStringW key, value;
    fields.GetNextAssoc(pos, key, value);
    Fields.SetAt(key, value);
  }
}

CStringW CEmbeddedFileInfo::GetFieldValue(const CStringW& key) const {
  CStringW value;
  if (!Fields.Lookup(key, value)) value.Empty();
  return value;
}

void CEmbeddedFileInfo::MergeFields(const CEmbeddedFileInfo& other) {
  if (&other == this) return;
  POSITION pos = other.Fields.GetStartPosition();
  while (pos) {
    CStringW key, value;
    other.Fields.GetNextAssoc(pos, key, value);
    Fields.SetAt(key, value);
  }
}

void CEmbeddedFileInfo::CollectDescendants(CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&>& out) const {
  // Pre-order over an explicit stack of (record, next child) positions.
  std::vector<std::pair<const CEmbeddedFileInfo*, INT_PTR>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [record, next] = stack.back();
    if (next >= record->Attachments.GetSize()) {
      stack.pop_back();
      continue;
    }
    const CEmbeddedFileInfo& child = record->Attachments[next++];
    out.Add(child);
    stack.emplace_back(&child, 0);
  }
}
