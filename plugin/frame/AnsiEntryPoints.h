// The narrow (...A) entry points, kept for callers outside the plug-in that
// name them, each a one-line forwarder to its wide form. Inside the plug-in
// text is wide and nothing calls these: a new caller uses the wide form.
// Narrow text is taken as UTF-8 and made wide here, once, at the door.
// scripts/check-text-conversions.sh counts calls of ...A functions made
// anywhere else in the plug-in, and that count only falls.
#pragma once

#include "base/CString.h"
#include "common/FileOps.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatAction.h"
#include "document/Bookmarks.h"
#include "document/Conversion.h"
#include "document/NamedDestinations.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/EmbeddedFiles.h"
#include "reports/HtmlReportFile.h"

inline bool FileExistsA(const CStringA& path) { return FileExists(ToWide(path)); }
inline bool IsFolderA(const CStringA& path) { return IsFolder(ToWide(path)); }
inline bool MoveFileLongPathA(const CStringA& source, const CStringA& target, DWORD& error) {
  return MoveFileLongPath(ToWide(source), ToWide(target), error);
}
// The search is the wide one; the narrow list goes in and its new entries
// come out, so a path already listed is still not listed twice.
inline void FindFilesByPatternA(const CStringA& folder, const CStringA& pattern, CStringArray& files, bool recurse) {
  CStringArrayW wide;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) wide.Add(ToWide(files[i]));
  const INT_PTR before = wide.GetSize();
  FindFilesByPattern(ToWide(folder), ToWide(pattern), wide, recurse);
  for (INT_PTR i = before; i < wide.GetSize(); ++i) files.Add(ToNarrow(wide[i]));
}
inline void FindFilesRecursiveA(const CStringA& folder, const CStringA& extension, CStringArray& files, bool recurse) {
  FindFilesByPatternA(folder, "*." + extension, files, recurse);
}
// The path is made unique in its wide form and given back narrow.
inline bool MakeUniqueFileNameA(CStringA& path) {
  CStringW wide = ToWide(path);
  return MakeUniqueFileName(wide) && (path = ToNarrow(wide), true);
}
inline bool MakeUniqueCopyNameA(CStringA& path) {
  CStringW wide = ToWide(path);
  return MakeUniqueCopyName(wide) && (path = ToNarrow(wide), true);
}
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

inline CStringA GetBookmarkTitleA(PDBookmark bookmark, bool replaceControlChars) {
  return ToNarrow(GetBookmarkTitle(bookmark, replaceControlChars));
}
inline CString EscapeHtmlA(const CString& text) { return ToNarrow(EscapeHtml(ToWide(text))); }
inline CString EscapeUrlA(const CString& text) { return ToNarrow(EscapeUrl(ToWide(text))); }
inline bool HasNamedDestinationA(PDDoc doc, const CStringA& name) {
  return HasNamedDestination(doc, ToWide(name), true);
}
// The narrow text of the named value under the (narrow) key; empty when absent.
inline CStringA GetFieldValueA(const CEmbeddedFileInfo& info, const CStringA& key) {
  return ToNarrow(info.GetFieldValue(ToWide(key)));
}
// A name or string entry of a dictionary as narrow text.
inline CStringA GetCosDictTextA(CosObj dict, const char* key) { return ToNarrow(GetCosDictText(dict, key)); }

// The report writer's narrow forms, the report first.
inline CStringW TextToHtmlA(const CString& text) { return TextToHtml(ToWide(text)); }
inline BOOL CreateA(CHtmlReportFile& report, const char* path, const char* title, const char* heading) {
  return report.Create(ToWide(path), ToWide(title), ToWide(heading));
}
inline void WriteA(CHtmlReportFile& report, const char* text) { report.Write(ToWide(text)); }
inline BOOL WriteSectionA(CHtmlReportFile& report, const char* text) { return report.WriteSection(ToWide(text)); }
inline BOOL WriteMessageA(CHtmlReportFile& report, const char* text) { return report.WriteMessage(ToWide(text)); }
inline BOOL WriteErrorA(CHtmlReportFile& report, const char* text) { return report.WriteError(ToWide(text)); }
inline BOOL WriteParagraphA(CHtmlReportFile& report, const char* text) { return report.WriteParagraph(ToWide(text)); }
inline BOOL WriteValueA(CHtmlReportFile& report, const char* label, const char* value) {
  return report.WriteValue(ToWide(label), ToWide(value));
}
inline BOOL WriteNumberA(CHtmlReportFile& report, const char* label, int number) {
  return report.WriteNumber(ToWide(label), number);
}
inline BOOL WriteBulletListA(CHtmlReportFile& report, const CStringArray& items) {
  CStringArrayW wide;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) wide.Add(ToWide(items[i]));
  return report.WriteBulletList(wide);
}
inline bool GetActionTextA(CAcrobatAction& action, CStringA& text, bool resolvePath, bool explicitDest,
                           char separator) {
  CStringW wide;
  const bool ok =
      GetActionTextW(action, wide, resolvePath, explicitDest, static_cast<WCHAR>(static_cast<BYTE>(separator)));
  text = ToNarrow(wide);
  return ok;
}
inline bool GetActionDestNameA(PDAction action, CStringA& name) {
  CStringW wide;
  const bool found = GetActionDestName(action, wide);
  name = ToNarrow(wide);
  return found;
}
