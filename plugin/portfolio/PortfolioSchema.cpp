#include "portfolio/PortfolioSchema.h"

#include "common/SystemUtils.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "portfolio/EmbeddedFileInfo.h"

void AddSchemaField(CMapStringToPtr& schema, const CStringA& key, const CPortfolioSchemaField& field) {
  void* old = nullptr;
  if (schema.Lookup(key, old)) delete static_cast<CPortfolioSchemaField*>(old);
  schema.SetAt(key, new CPortfolioSchemaField(field));
}

bool LookupSchemaField(const CMapStringToPtr& schema, const CStringA& key, CPortfolioSchemaField& field) {
  void* found = nullptr;
  if (!schema.Lookup(key, found) || !found) return false;
  field = *static_cast<CPortfolioSchemaField*>(found);
  return true;
}

void FreeStringPtrMap(CMapStringToPtr& schema) {
  POSITION pos = schema.GetStartPosition();
  while (pos) {
    CString key;
    void* value = nullptr;
    schema.GetNextAssoc(pos, key, value);
    delete static_cast<CPortfolioSchemaField*>(value);
  }
  schema.RemoveAll();
}

ASBool ReadSchemaFieldEntry(CosObj key, CosObj value, void* data) {
  auto* schema = static_cast<CMapStringToPtr*>(data);
  if (!schema) return true;
  CStringA keyText;
  GetCosNameOrString(key, keyText);
  CPortfolioSchemaField field;
  // An entry that is not a field dictionary (the schema's own "Type") is
  // no field: it adds no column.
  if (CosObjGetType(value) != CosDict) return true;
  CosObj name = CosDictGetKeyString(value, "N");
  if (CosObjGetType(name) == CosString) CosStringToCString(name, field.Name);
  CosObj order = CosDictGetKeyString(value, "O");
  if (CosObjGetType(order) == CosInteger || CosObjGetType(order) == CosReal) field.Order = CosIntegerValue(order);
  CosObj visible = CosDictGetKeyString(value, "V");
  if (CosObjGetType(visible) == CosBoolean) field.Visible = CosBooleanValue(visible);
  AddSchemaField(*schema, keyText, field);
  return true;
}

bool GetCollectionSchema(CAcrobatDoc& doc, CMapStringToPtr& schema) {
  FreeStringPtrMap(schema);
  // A wrapper lent the host's front document reads no schema.
  if (!doc.GetPDDoc() || !doc.IsOwned()) return false;
  bool read = false;
  DURING
    CosObj collection = CosDictGetKeyString(doc.GetCatalog(), "Collection");
    if (CosObjGetType(collection) == CosDict) {
      CosObj fields = CosDictGetKeyString(collection, "Schema");
      if (CosObjGetType(fields) == CosDict) {
        CosObjEnum(fields, ReadSchemaFieldEntry, &schema);
        read = true;
      }
    }
    HANDLER
    read = false;
  END_HANDLER
  return read;
}

bool ApplySchemaFieldNames(CAcrobatDoc& doc, CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&>& records) {
  CMapStringToPtr schema;
  if (!GetCollectionSchema(doc, schema)) {
    FreeStringPtrMap(schema);
    return false;
  }
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    CEmbeddedFileInfo& record = records[i];
    CMapStringToStringW before(record.Fields);
    POSITION pos = before.GetStartPosition();
    while (pos) {
      CStringW key, value;
      before.GetNextAssoc(pos, key, value);
      CPortfolioSchemaField field;
      if (!LookupSchemaField(schema, ToNarrow(key), field)) continue;
      record.Fields.RemoveKey(key);
      record.Fields.SetAt(field.Name, value);
    }
  }
  FreeStringPtrMap(schema);
  return true;
}
