// The collection schema of a portfolio: the columns of its file list, by
// field key, with display names, order and visibility.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CPortfolioSchemaField {
 public:
  CStringW Name;
  bool Visible = false;
  int Order = -1;
};

// Dictionary enumeration procedure over a schema map; always goes on.
ASBool ReadSchemaFieldEntry(CosObj key, CosObj value, void* schema);
void AddSchemaField(CMapStringToPtr& schema, const CStringA& key, const CPortfolioSchemaField& field);
bool LookupSchemaField(const CMapStringToPtr& schema, const CStringA& key, CPortfolioSchemaField& field);
// Deletes the records and empties the map.
void FreeStringPtrMap(CMapStringToPtr& schema);

class CAcrobatDoc;
class CEmbeddedFileInfo;

// The document's portfolio schema: field key -> field (owned by the map;
// freed with FreeStringPtrMap); and the records' field keys replaced by
// display names.
bool GetCollectionSchema(CAcrobatDoc& doc, CMapStringToPtr& schema);
bool ApplySchemaFieldNames(CAcrobatDoc& doc, CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&>& records);
