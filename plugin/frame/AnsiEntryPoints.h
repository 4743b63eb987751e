// The narrow (...A) entry points, kept for callers outside the plug-in that
// name them, each a one-line forwarder to its wide form. Inside the plug-in
// text is wide and nothing calls these: a new caller uses the wide form.
// Narrow text is taken as UTF-8 and made wide here, once, at the door.
// scripts/check-text-conversions.sh counts calls of ...A functions made
// anywhere else in the plug-in, and that count only falls.
#pragma once

#include "base/CString.h"
#include "common/FileOps.h"
#include "document/Conversion.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/EmbeddedFiles.h"

inline bool GetHostItemPropsA(const CStringA& path, ASFileSysItemProps props) {
  return GetHostItemProps(ToWide(path), props);
}
inline bool DeleteFolderTreeA(const CStringA& folder) { return DeleteFolderTree(ToWide(folder)); }
inline bool CreateParentFolderA(const CStringA& path) { return CreateParentFolder(ToWide(path)); }
inline bool ShellCopyFileA(const char* source, const char* target) {
  return ShellCopyFile(ToWide(source), ToWide(target));
}
inline bool ShellFileOperationA(const char* source, const char* target, UINT function,
                                WORD flags = FOLINAR_SHELL_FLAGS_DELETE) {
  return source && ShellFileOperation(ToWide(source), target ? ToWide(target).GetString() : nullptr, function, flags);
}
inline bool IsPdfFileA(const CStringA& path) { return IsPdfFile(ToWide(path)); }
inline bool ShowFileInViewerA(const CStringA& path) { return ShowFileInViewer(ToWide(path)); }

// The narrow text of the named value under the (narrow) key; empty when absent.
inline CStringA GetFieldValueA(const CEmbeddedFileInfo& info, const CStringA& key) {
  return ToNarrow(info.GetFieldValue(ToWide(key)));
}
// A name or string entry of a dictionary as narrow text.
inline CStringA GetCosDictTextA(CosObj dict, const char* key) { return ToNarrow(GetCosDictText(dict, key)); }
