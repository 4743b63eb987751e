/*
 * Reads the portfolio schema from a document's catalog and uses it to replace field keys in file
 * records by display names. ApplySchemaFieldNames gets the map from GetCollectionSchema, which has
 * the host enumerate the schema dictionary and fill the map through ReadSchemaFieldEntry. Without
 * a schema the records stay as they are.
 */
#include "portfolio/PortfolioSchema.h"

#include "common/SystemUtils.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/EmbeddedFiles.h"

ASBool ReadSchemaFieldEntry(CosObj key, CosObj value, void* data) {
  auto* schema = static_cast<PortfolioSchema*>(data);
  if (!schema) return true;
  const CStringW keyText = CosNameOrStringText(key);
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
  (*schema)[keyText] = field;
  return true;
}

bool GetCollectionSchema(CAcrobatDoc& doc, PortfolioSchema& schema) {
  schema.clear();
  // A wrapper lent the host's front document reads no schema.
  if (!doc.GetPDDoc() || !doc.IsOwned()) return false;
  bool read = false;
  DURING
    CosObj collection = CosDictGetKeyString(doc.GetCatalog(), "Collection");
    if (CosObjGetType(collection) == CosDict) {
      CosObj fields = CosDictGetKeyString(collection, "Schema");
      if (CosObjGetType(fields) == CosDict) {
        // The answer turns true only after the whole enumeration. If a host call raises, the
        // handler answers false, though fields read before that remain in the map.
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
  PortfolioSchema schema;
  if (!GetCollectionSchema(doc, schema)) return false;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    CEmbeddedFileInfo& record = records[i];
    // A copy is walked, because the loop removes and adds keys in record.Fields itself.
    CMapStringToStringW before(record.Fields);
    POSITION pos = before.GetStartPosition();
    while (pos) {
      CStringW key, value;
      before.GetNextAssoc(pos, key, value);
      auto field = schema.find(key);
      if (field == schema.end()) continue;
      // Removed before the new name is set: where key and display name are equal, the other order
      // would delete the value just stored.
      record.Fields.RemoveKey(key);
      record.Fields.SetAt(field->second.Name, value);
    }
  }
  return true;
}
