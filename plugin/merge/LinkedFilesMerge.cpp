#include "merge/LinkedFilesMerge.h"

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "document/ExternalReferences.h"
#include "merge/MergeEngine.h"

void ResetMergeLinkedFilesResults(LinkedFilesMergeInfo& info) {
  info.report.Empty();
  info.appended = info.failed = info.linksAdjusted = info.bookmarksAdjusted = 0;
}

void InitLinkedFilesMergeInfo(LinkedFilesMergeInfo& info) {
  info.addBookmarks = true;
  info.adjustLinks = true;
  info.pdfOnly = false;
  info.conversionExtensions.RemoveAll();
  ResetMergeLinkedFilesResults(info);
}

namespace {

// The document's links to other files; false with the reason when there
// are none to merge.
bool CollectLinks(CAcrobatDoc& doc, CExternalReferenceArray& links, CStringW& message) {
  bool collected = false;
  DURING
    collected = doc.CollectLinkAnnotations(links);
    HANDLER
    collected = false;
  END_HANDLER
  if (!collected) {
    // Nothing was done: that is no success.
    message = u"The links of the current document cannot be read.";
    return false;
  }
  if (links.GetSize() == 0) {
    message = u"The current document does not have any linked files.";
    return false;
  }
  return true;
}

// The document's progress monitor over the links, when it has one.
class LinkProgress {
 public:
  LinkProgress(CAcrobatDoc& doc, INT_PTR links)
      : m_monitor(doc.GetProgressMonitor()), m_data(doc.GetProgressClientData()) {
    if (!m_monitor) return;
    if (m_monitor->beginOperation) m_monitor->beginOperation(m_data);
    if (m_monitor->setDuration) m_monitor->setDuration(static_cast<ASInt32>(links), m_data);
    if (m_monitor->setText) {
      HostTextOwner t(ASTextFromScriptText("Appending files...", kASRomanScript));
      m_monitor->setText(t.get(), m_data);
    }
  }
  void Show(INT_PTR i) {
    if (m_monitor && m_monitor->setCurrValue) m_monitor->setCurrValue(static_cast<ASInt32>(i), m_data);
  }
  void End() {
    if (m_monitor && m_monitor->endOperation) m_monitor->endOperation(m_data);
  }

 private:
  ProgressMonitor m_monitor;
  void* m_data;
};

// What the run appended and what failed, for the links and the report.
struct Appended {
  CMap<CStringW, LPCWSTR, int, int> started;  // by lower-cased target: its first page, or -1 when it failed
  CStringArrayW files;
  CArray<int, int> at;
  CStringArrayW errors;
};

void AppendLinkedFile(CAcrobatDoc& doc, LinkedFilesMergeInfo& info, CExternalReference& link, const CStringW& target,
                      Appended& appended) {
  int first = doc.GetPageCount();
  CStringW error;
  if (AppendFileToDocument(doc, link.m_targetPath, info.conversionExtensions, info.pdfOnly, error)) {
    appended.started[target] = first;
    link.m_mergedAtPage = first;
    ++info.appended;
    appended.files.Add(link.m_targetPath);
    appended.at.Add(first);
    if (info.addBookmarks) {
      PDBookmark root, added;
      if (doc.GetBookmarkRoot(root) && AddChildBookmark(root, GetFileName(link.m_targetPath), first, added, false))
        SetBookmarkInheritZoom(added);
    }
  } else {
    // A failed file is not tried again for the links after it.
    appended.started[target] = -1;
    link.m_mergedAtPage = -1;
    appended.errors.Add(error);
    ++info.failed;
  }
}

CStringW MergeReport(const LinkedFilesMergeInfo& info, const Appended& appended) {
  CStringW text = u"THE \"MERGE LINKED FILES\" PROCESSING REPORT\n\n";
  CStringW line;
  line.Format(
      u"%d file(s) have been appended to the document.\n%d file(s) failed to append to the document.\n%d link(s) have "
      u"been adjusted.\n%d bookmarks have been adjusted.\n",
      info.appended, info.failed, info.linksAdjusted, info.bookmarksAdjusted);
  text += line;
  text += u"\nFILES APPENDED:\n\n";
  for (INT_PTR j = 0; j < appended.files.GetSize(); ++j) {
    line.Format(u"%d. %s (at page %ld)\n", static_cast<int>(j + 1), appended.files[j].GetString(),
                static_cast<long>(appended.at[j] + 1));
    text += line;
  }
  if (appended.errors.GetSize() > 0) {
    text += u"\nERRORS:\n\n";
    for (INT_PTR k = 0; k < appended.errors.GetSize(); ++k) {
      line.Format(u"%d. %s\n", static_cast<int>(k + 1), appended.errors[k].GetString());
      text += line;
    }
  }
  return text;
}

}  // namespace

bool MergeLinkedFiles(CAcrobatDoc& doc, LinkedFilesMergeInfo& info, CStringW& message) {
  ResetMergeLinkedFilesResults(info);
  message.Empty();
  if (!doc.GetPDDoc()) return false;
  if (doc.RequestDocPermission(PDPermReqOprModify) != 0) {
    message = u"Document security settings do not permit document modifications.";
    return false;
  }
  CExternalReferenceArray links;
  if (!CollectLinks(doc, links, message)) return false;

  LinkProgress progress(doc, links.GetSize());
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  CStringW ownPath;
  doc.GetFilePath(ownPath);
  CStringW own = ownPath;
  own.MakeLower();

  Appended appended;
  for (INT_PTR i = 0; i < links.GetSize(); ++i) {
    progress.Show(i);
    if (cancel && cancel(cancelData)) {
      message = u"Processing canceled by the user.";
      progress.End();
      return false;
    }
    CExternalReference& link = links[i];
    CStringW target = link.m_targetPath;
    target.MakeLower();
    int page = -1;
    // The document itself, under whatever name the link gives it.
    if (target == own || IsSameFile(link.m_targetPath, ownPath)) continue;
    if (appended.started.Lookup(target, page)) {
      link.m_mergedAtPage = page;
      continue;
    }
    AppendLinkedFile(doc, info, link, target, appended);
  }
  if (info.adjustLinks && !CollectExternalReferences(doc.GetPDDoc(), links, info.linksAdjusted, info.bookmarksAdjusted))
    appended.errors.Add(u"An error occured while trying to adjust links.");
  info.report = MergeReport(info, appended);
  progress.End();
  return true;
}
