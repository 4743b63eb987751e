// The narrow entry points the plug-in's interfaces name, each a one-line
// forwarder to its wide form. Text inside the plug-in is wide; these are
// for a caller outside it that holds UTF-8, and nothing in the plug-in
// calls them.
#pragma once

#include "base/CString.h"

// ---- portfolio/ ----
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/EmbeddedFiles.h"

// The narrow text of the named value under the (narrow) key; empty when absent.
inline CStringA GetFieldValueA(const CEmbeddedFileInfo& info, const CStringA& key) {
  return ToNarrow(info.GetFieldValue(ToWide(key)));
}
// A name or string entry of a dictionary as narrow text.
inline CStringA GetCosDictTextA(CosObj dict, const char* key) { return ToNarrow(GetCosDictText(dict, key)); }
