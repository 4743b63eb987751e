#include "merge/DocumentUpdateRecord.h"

void CDocumentUpdateRecord::GetOperationName(CStringA& name) const {
  switch (Operation) {
    case OpDelete: name = "Delete Pages"; break;
    case OpInsert: name = "Insert Pages"; break;
    case OpReplace: name = "Replace Pages"; break;
    default: break;
  }
}
