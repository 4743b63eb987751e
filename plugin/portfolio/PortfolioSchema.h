// The collection schema of a portfolio: the columns of its file list, by
// field key, with display names, order and visibility.
#pragma once

#include <map>

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CPortfolioSchemaField {
 public:
  CStringW Name;
  bool Visible = false;
  int Order = -1;
};

// A portfolio's schema: its fields by their key.
using PortfolioSchema = std::map<CStringW, CPortfolioSchemaField>;

// Dictionary enumeration procedure over a schema (a PortfolioSchema*);
// always goes on.
ASBool ReadSchemaFieldEntry(CosObj key, CosObj value, void* schema);

class CAcrobatDoc;
class CEmbeddedFileInfo;

// The document's portfolio schema; and the records' field keys replaced by
// display names.
bool GetCollectionSchema(CAcrobatDoc& doc, PortfolioSchema& schema);
bool ApplySchemaFieldNames(CAcrobatDoc& doc, CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&>& records);
