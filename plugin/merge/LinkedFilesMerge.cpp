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

bool MergeLinkedFiles(CAcrobatDoc& doc, LinkedFilesMergeInfo& info, CStringW& message) {
  ResetMergeLinkedFilesResults(info);
  message.Empty();
  if (!doc.GetPDDoc()) return false;
  if (doc.RequestDocPermission(PDPermReqOprModify) != 0) {
    message = u"Document security settings do not permit document modifications.";
    return false;
  }
  CExternalReferenceArray links;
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

  ProgressMonitor monitor = doc.GetProgressMonitor();
  void* monitorData = doc.GetProgressClientData();
  auto endMonitor = [&] {
    if (monitor && monitor->endOperation) monitor->endOperation(monitorData);
  };
  if (monitor) {
    if (monitor->beginOperation) monitor->beginOperation(monitorData);
    if (monitor->setDuration) monitor->setDuration(static_cast<ASInt32>(links.GetSize()), monitorData);
    if (monitor->setText) {
      HostTextOwner t(ASTextFromScriptText("Appending files...", kASRomanScript));
      monitor->setText(t.get(), monitorData);
    }
  }
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  CStringW ownPath;
  doc.GetFilePath(ownPath);
  CStringW own = ownPath;
  own.MakeLower();

  CMap<CStringW, LPCWSTR, int, int> started;
  CStringArrayW appendedFiles;
  CArray<int, int> appendedAt;
  CStringArrayW errors;
  for (INT_PTR i = 0; i < links.GetSize(); ++i) {
    if (monitor && monitor->setCurrValue) monitor->setCurrValue(static_cast<ASInt32>(i), monitorData);
    if (cancel && cancel(cancelData)) {
      message = u"Processing canceled by the user.";
      endMonitor();
      return false;
    }
    CExternalReference& link = links[i];
    CStringW target = link.m_targetPath;
    target.MakeLower();
    int page = -1;
    // The document itself, under whatever name the link gives it.
    if (target == own || IsSameFile(link.m_targetPath, ownPath)) continue;
    if (started.Lookup(target, page)) {
      link.m_mergedAtPage = page;
      continue;
    }
    int first = doc.GetPageCount();
    CStringW error;
    if (AppendFileToDocument(doc, link.m_targetPath, info.conversionExtensions, info.pdfOnly, error)) {
      started[target] = first;
      link.m_mergedAtPage = first;
      ++info.appended;
      appendedFiles.Add(link.m_targetPath);
      appendedAt.Add(first);
      if (info.addBookmarks) {
        PDBookmark root, added;
        if (doc.GetBookmarkRoot(root) && AddChildBookmark(root, GetFileName(link.m_targetPath), first, added, false))
          SetBookmarkInheritZoom(added);
      }
    } else {
      // A failed file is not tried again for the links after it.
      started[target] = -1;
      link.m_mergedAtPage = -1;
      errors.Add(error);
      ++info.failed;
    }
  }
  if (info.adjustLinks &&
      !CollectExternalReferences(doc.GetPDDoc(), links, info.linksAdjusted, info.bookmarksAdjusted))
    errors.Add(u"An error occured while trying to adjust links.");

  CStringA text = "THE \"MERGE LINKED FILES\" PROCESSING REPORT\n\n";
  CStringA line;
  line.Format(
      "%d file(s) have been appended to the document.\n%d file(s) failed to append to the document.\n%d link(s) have "
      "been adjusted.\n%d bookmarks have been adjusted.\n",
      info.appended, info.failed, info.linksAdjusted, info.bookmarksAdjusted);
  text += line;
  text += "\nFILES APPENDED:\n\n";
  for (INT_PTR j = 0; j < appendedFiles.GetSize(); ++j) {
    line.Format("%d. %s (at page %ld)\n", static_cast<int>(j + 1), ToNarrow(appendedFiles[j]).GetString(),
                static_cast<long>(appendedAt[j] + 1));
    text += line;
  }
  if (errors.GetSize() > 0) {
    text += "\nERRORS:\n\n";
    for (INT_PTR k = 0; k < errors.GetSize(); ++k) {
      line.Format("%d. %s\n", static_cast<int>(k + 1), ToNarrow(errors[k]).GetString());
      text += line;
    }
  }
  info.report = ToWide(text);
  endMonitor();
  return true;
}
