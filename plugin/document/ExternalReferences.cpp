/*
 * Lists the link annotations and bookmarks whose actions lead to other files, and later redirects
 * those whose file was merged into actions that go to a page of the same document. Collecting
 * walks the pages, then the bookmark tree, and leaves m_mergedAtPage at -1 in each record. That
 * field has to be set between the two passes, because the fixing pass builds its path-to-page map
 * only from records where it is zero or more. Both passes read paths through the same kinds of
 * action, so a link that was listed can be found again.
 */
#include "document/ExternalReferences.h"

#include <cwctype>

#include "common/Filename.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"

namespace {

bool IsLinkAnnot(PDAnnot annot) {
  return PDAnnotIsValid(annot) && PDAnnotGetSubtype(annot) == ASAtomFromString("Link");
}

// The key of a file in the merged-file map: lower case, and with either
// separator and doubled separators read alike, so that a path joined in
// the Windows form names the same file as its plain form.
CStringW LowerPath(const CStringW& path) {
  CStringW lower;
  for (int i = 0; i < path.GetLength(); ++i) {
    char16_t c = path[i];
    if (c == u'\\') c = u'/';
    // The comparison is with the last character written, so a run of any length shrinks to one
    // slash, also at the start: "C:\Docs\\A.PDF" becomes "c:/docs/a.pdf".
    if (c == u'/' && !lower.IsEmpty() && lower[lower.GetLength() - 1] == u'/') continue;
    // Units from 0xD800 up, surrogate halves among them, are kept unchanged.
    if (c < 0xD800) c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    lower += c;
  }
  return lower;
}

// The file a document's URI link names, read relative to the document.
bool UriFilePath(PDDoc doc, CAcrobatAction& action, CStringW& path) {
  CAcrobatDoc wrapper(doc, true);
  CStringW docPath;
  wrapper.GetFilePath(docPath);
  return GetURIFilePath(action, path, GetFolderPath(docPath));
}

struct BookmarkCollectContext {
  PDDoc doc;
  CExternalReferenceArray* references;
};

bool CollectBookmarkReferenceProc(PDBookmark bookmark, void* clientData) {
  auto* context = static_cast<BookmarkCollectContext*>(clientData);
  CExternalReference record;
  // Position -1 marks the record as coming from a bookmark; bookmarks without a file action add
  // nothing.
  if (FillExternalReference(context->doc, PDBookmarkGetAction(bookmark), -1, record)) context->references->Add(record);
  return true;
}

struct BookmarkFixContext {
  const CMergedFileMap* merged;
  int fixed;
};

}  // namespace

// Accepts only GoToR, Launch and URI actions. On false, out is left untouched, since each failing
// test comes before the first assignment to it.
bool FillExternalReference(PDDoc doc, PDAction action, int position, CExternalReference& out) {
  CAcrobatAction wrapped;
  wrapped.m_action = action;
  wrapped.m_doc = doc;
  if (!wrapped.IsValid()) return false;
  int type = GetActionType(wrapped);
  if (type == kActionGoToR || type == kActionLaunch) {
    CStringW path, message;
    if (!wrapped.GetTargetFilePath(path, message)) return false;
    out.m_targetPath = path;
    out.m_position = position;
    out.m_actionType = type;
    GetActionTextW(wrapped, out.m_text, false, false, u'\t');
    out.m_mergedAtPage = -1;
    return true;
  }
  if (type == kActionURI) {
    CStringW path;
    if (!UriFilePath(doc, wrapped, path)) return false;
    out.m_targetPath = path;
    out.m_position = position;
    out.m_actionType = type;
    GetActionTextW(wrapped, out.m_text, false, false, u'\t');
    out.m_mergedAtPage = -1;
    return true;
  }
  return false;
}

bool CAcrobatDoc::CollectLinkAnnotations(CExternalReferenceArray& references) {
  // Emptied before the document is tested, so a missing document leaves no stale records behind.
  references.RemoveAll();
  if (!m_doc) return false;
  int count = GetPageCount();
  for (int i = 0; i < count; ++i) {
    CAcrobatPage page;
    page.Attach(PDDocAcquirePage(m_doc, i));
    int annots = page.GetNumAnnots();
    for (int a = 0; a < annots; ++a) {
      PDAnnot annot;
      page.GetAnnot(a, annot);
      if (!IsLinkAnnot(annot)) continue;
      CExternalReference record;
      // The record keeps the index of the annotation but not its page, so the position alone does
      // not identify a link.
      if (FillExternalReference(m_doc, PDLinkAnnotGetAction(annot), a, record)) references.Add(record);
    }
  }
  BookmarkCollectContext context{m_doc, &references};
  WalkBookmarks(PDDocGetBookmarkRoot(m_doc), CollectBookmarkReferenceProc, &context, true);
  return true;
}

// Builds a go-to action for an action whose file is in the map. Only a GoToR action adds a page of
// its own: a file that begins at page 12 with destination page 3 gives page 15, while Launch and
// URI actions lead to page 12.
bool GetActionFileReference(PDDoc doc, PDAction action, const CMergedFileMap& merged, PDAction& out) {
  CAcrobatAction wrapped;
  wrapped.m_action = action;
  wrapped.m_doc = doc;
  if (!wrapped.IsValid()) return false;
  CStringW path, message;
  int destPage = 0;
  switch (GetActionType(wrapped)) {
    case kActionGoToR:
      if (!wrapped.GetTargetFilePath(path, message)) return false;
      // A destination that can't be read or is negative falls back to the first page of the merged
      // file.
      if (!wrapped.GetDestPage(destPage) || destPage < 0) destPage = 0;
      break;
    case kActionLaunch:
      if (!wrapped.GetTargetFilePath(path, message)) return false;
      break;
    case kActionURI:
      if (!UriFilePath(doc, wrapped, path)) return false;
      break;
    default: return false;
  }
  if (path.IsEmpty()) return false;
  int mergedAt = 0;
  if (!merged.Lookup(LowerPath(path), mergedAt)) return false;
  bool created = false;
  DURING
    CAcrobatAction goTo;
    ASFixedRect empty{0, 0, 0, 0};
    created = goTo.CreateGoTo(doc, mergedAt + destPage, ASAtomFromString("XYZ"), empty, 0);
    // Assigned only on success, so callers may use out only after a true result.
    if (created) out = goTo.m_action;
    HANDLER
    created = false;
  END_HANDLER
  return created;
}

bool FixBookmarkFileLinkProc(PDBookmark bookmark, void* clientData) {
  // Counts each replaced action in the context, which CollectExternalReferences reads after the
  // walk. A bookmark that leads elsewhere keeps its action.
  auto* context = static_cast<BookmarkFixContext*>(clientData);
  if (!context) return true;
  PDAction replacement;
  if (GetActionFileReference(GetBookmarkDoc(bookmark), PDBookmarkGetAction(bookmark), *context->merged, replacement)) {
    ApplyToBookmarkTree(bookmark, false);
    SetBookmarkAction(bookmark, replacement);
    ++context->fixed;
  }
  return true;
}

bool CollectExternalReferences(PDDoc doc, const CExternalReferenceArray& references, int& linksFixed,
                               int& bookmarksFixed) {
  linksFixed = bookmarksFixed = 0;
  if (!doc) return false;
  CMergedFileMap merged;
  // When two records name the same file, the later one decides the page.
  for (INT_PTR i = 0; i < references.GetSize(); ++i)
    if (references[i].m_mergedAtPage >= 0) merged[LowerPath(references[i].m_targetPath)] = references[i].m_mergedAtPage;
  CAcrobatDoc wrapper(doc, true);
  CStringW own;
  // Entered last, so the document's own path maps to page 0 even if a record gave another page.
  // Links that name the document's own file thus become internal links too.
  if (wrapper.GetFilePath(own) && !own.IsEmpty()) merged[LowerPath(own)] = 0;

  int count = wrapper.GetPageCount();
  for (int i = 0; i < count; ++i) {
    CAcrobatPage page;
    page.Attach(PDDocAcquirePage(doc, i));
    int annots = page.GetNumAnnots();
    for (int a = 0; a < annots; ++a) {
      PDAnnot annot;
      page.GetAnnot(a, annot);
      if (!IsLinkAnnot(annot)) continue;
      PDAction replacement;
      if (!GetActionFileReference(doc, PDLinkAnnotGetAction(annot), merged, replacement)) continue;
      PDAnnotWillChangeAction(annot);
      PDLinkAnnotSetAction(annot, replacement);
      ++linksFixed;
    }
  }
  // The context points at the local map, so it is valid only during this walk.
  BookmarkFixContext context{&merged, 0};
  WalkBookmarks(PDDocGetBookmarkRoot(doc), FixBookmarkFileLinkProc, &context, true);
  bookmarksFixed = context.fixed;
  return true;
}

bool CAcrobatDoc::RemoveLinkAndAttachmentAnnots() {
  if (!m_doc) return false;
  bool ok = true;
  // If the host raises an exception midway the result is false, but annotations removed up to then
  // stay removed.
  DURING
    int count = GetPageCount();
    ASAtom link = ASAtomFromString("Link"), attachment = ASAtomFromString("FileAttachment");
    for (int i = 0; i < count; ++i) {
      CAcrobatPage page;
      page.Attach(PDDocAcquirePage(m_doc, i));
      // Runs from the last annotation down because a removal moves the later ones forward: after
      // index 2 is removed, the old 3 becomes 2, which has already been examined.
      for (int a = page.GetNumAnnots() - 1; a >= 0; --a) {
        PDAnnot annot;
        page.GetAnnot(a, annot);
        if (!PDAnnotIsValid(annot)) continue;
        ASAtom subtype = PDAnnotGetSubtype(annot);
        if (subtype == link || subtype == attachment) page.RemoveAnnot(a);
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}
