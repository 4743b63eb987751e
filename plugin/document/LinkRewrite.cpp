#include "document/LinkRewrite.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <stdexcept>

#include "common/ActivityLog.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/NamedDestinations.h"
#include "document/PageRanges.h"
#include "document/PageSelection.h"

namespace {

bool IsAtom(ASAtom atom, const char* name) { return atom == ASAtomFromString(name); }

// The most characters of the words a destination is named after: a name is
// written in the name tree and in every link that leads there, and in
// other outputs' links too, so a long line of text under a link would
// make every one of them as long.
constexpr int kDestinationNameCharacters = 32;

bool IsLinkOrWidget(PDAnnot annot) {
  if (!PDAnnotIsValid(annot)) return false;
  ASAtom subtype = PDAnnotGetSubtype(annot);
  static const ASAtom link = ASAtomFromString("Link"), widget = ASAtomFromString("Widget");
  return subtype == link || subtype == widget;
}

void SetMonitorText(ProgressMonitor monitor, void* data, const CStringW& text) {
  if (!monitor || !monitor->setText) return;
  HostTextOwner t(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text.GetString()), kUTF16HostEndian));
  monitor->setText(t.get(), data);
}

// The old action goes only once the new one is on the link, so a failed
// creation leaves the link as it was.
void DestroyReplacedAction(PDAnnot annot, PDAction old) {
  if (!PDActionIsValid(old)) return;
  PDAction now = PDLinkAnnotGetAction(annot);
  if (PDActionIsValid(now) && CosObjEqual(PDActionGetCosObj(now), PDActionGetCosObj(old))) return;
  PDActionDestroy(old);
}

}  // namespace

bool UpdateLinksOnPages(CAcrobatDoc& doc, const CPageSelection& selection, LinkFixupProc proc,
                        LinkPageFilterProc filter, void* clientData) {
  PDDoc pd = doc.GetPDDoc();
  if (!pd) return false;
  ProgressMonitor monitor = doc.GetProgressMonitor();
  void* monitorData = doc.GetProgressClientData();
  int n = doc.GetPageCount();
  int first = selection.FirstPage > 0 ? selection.FirstPage : 0;
  int last = selection.LastPage;
  if (selection.PageSelection == 0) {
    first = 0;
    last = n - 1;
  } else if (selection.PageSelection == 1) {
    AVDoc view = AVDocFromPDDoc(pd);
    if (view) {
      first = last = AVPageViewGetPageNum(AVDocGetPageView(view));
    } else {
      first = 0;
      last = n - 1;
    }
  }
  if (first >= n) return false;
  bool ok = true;
  bool begun = false;
  DURING
    if (last >= n || last < 0) last = n - 1;
    int total = last - first + 1;
    if (monitor) {
      if (monitor->beginOperation) monitor->beginOperation(monitorData);
      begun = true;
      if (monitor->setDuration) monitor->setDuration(total, monitorData);
      if (monitor->setCurrValue) monitor->setCurrValue(0, monitorData);
      SetMonitorText(monitor, monitorData, u"Processing links...");
    }
    bool go = true;
    // The page reached is the monitor's count, shown before the text: a
    // text that said the page too was a second step, and between the two
    // the progress line showed one page in the count and another in words.
    for (int i = first; i <= last && go; ++i) {
      if (i % 4 == 0 && monitor) SetHostProgressValue(monitor, i - first + 1, monitorData);
      if (!IsPageInSubset(i, selection.PageSubset)) continue;
      if (filter && !filter(i, clientData)) continue;
      CAcrobatPage page;
      page.Attach(PDDocAcquirePage(pd, i));
      int count = page.GetNumAnnots();
      for (int a = count - 1; a >= 0 && go; --a) {
        PDAnnot annot;
        page.GetAnnot(a, annot);
        if (!IsLinkOrWidget(annot)) continue;
        if (proc && !proc(i, a, a == count - 1, annot, clientData)) go = false;
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  if (begun && monitor->endOperation) monitor->endOperation(monitorData);
  return ok;
}

// ---- named destinations before a split

bool ConvertLinkToNamedDestProc(int page, int, bool, PDAnnot annot, void* clientData) {
  auto* context = static_cast<CNamedDestConversion*>(clientData);
  if (!context) return true;
  DURING
    PDAction action = PDLinkAnnotGetAction(annot);
    if (PDActionIsValid(action) && IsAtom(PDActionGetSubtype(action), "GoTo")) {
      ++context->seen;
      CStringW existing;
      if (GetActionDestName(action, existing) && !existing.IsEmpty()) {
        ++context->alreadyNamed;
      } else {
        CAcrobatAction wrapped;
        wrapped.m_action = action;
        wrapped.m_doc = context->doc;
        int destPage = -1;
        ASAtom fit = ASAtomNull;
        ASFixedRect rect{};
        ASFixed zoom = 0;
        if (wrapped.GetDestAttributes(destPage, fit, rect, zoom) && destPage >= 0) {
          ASFixedRect linkRect{};
          PDAnnotGetRect(annot, &linkRect);
          CAcrobatPage linkPage;
          linkPage.Attach(PDDocAcquirePage(context->doc, page));
          ASFixedRect viewRect{};
          CStringW name;
          if (linkPage.PageToViewRect(linkRect, viewRect))
            linkPage.GetText(context->wordFinder, viewRect, true, name, false, 0.5);
          name.Trim();
          KeepFirstLine(name);
          name.Trim();
          // The first words of that line, then a counter when the name is
          // another place's (CDestinationNames).
          name = FirstWords(name, kDestinationNameCharacters);
          if (name.IsEmpty()) name.Format(u"Page %d", destPage + 1);
          PDViewDestination here = MakeViewDestination(context->doc, destPage, fit, rect, zoom);
          name = context->names.NameFor(context->doc, name, here);
          CAcrobatAction named;
          if (named.CreateGoToNamed(context->doc, name)) {
            ++context->converted;
            PDAnnotWillChangeAction(annot);
            PDLinkAnnotSetAction(annot, named.m_action);
            DestroyReplacedAction(annot, action);
          }
        }
      }
    }
    HANDLER
    // A link the host will not change keeps the action it had.
  END_HANDLER
  return true;
}

bool CAcrobatDoc::ConvertLinksToNamedDests(const CPageSelection& selection, int& seen, int& converted,
                                           int& alreadyNamed) {
  seen = converted = alreadyNamed = 0;
  if (!m_doc) return false;
  CNamedDestConversion context;
  context.doc = m_doc;
  HostWordFinder finder(PDDocCreateWordFinder(m_doc, nullptr, nullptr, nullptr, 0, 4, nullptr));
  context.wordFinder = finder.get();
  bool result = false;
  DURING
    result = UpdateLinksOnPages(*this, selection, ConvertLinkToNamedDestProc, nullptr, &context);
    HANDLER
    result = false;
  END_HANDLER
  seen = context.seen;
  converted = context.converted;
  alreadyNamed = context.alreadyNamed;
  return result;
}

// ---- link setters

bool CAcrobatDoc::SetLinkGoTo(PDAnnot annot, int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom) {
  CAcrobatAction action;
  if (!action.CreateGoTo(m_doc, page, fit, rect, zoom)) return false;
  PDLinkAnnotSetAction(annot, action.m_action);
  return true;
}

bool CAcrobatDoc::SetLinkGoToNamed(PDAnnot annot, const CStringW& name, int page, ASAtom fit, const ASFixedRect& rect,
                                   ASFixed zoom) {
  if (!HasNamedDestination(m_doc, name, true)) {
    PDViewDestination dest = MakeViewDestination(m_doc, page, fit, rect, zoom);
    AddNamedDestination(m_doc, name, dest, false);
  }
  CAcrobatAction action;
  if (!action.CreateGoToNamed(m_doc, name)) return false;
  PDLinkAnnotSetAction(annot, action.m_action);
  return true;
}

bool CAcrobatDoc::SetLinkGoToRFromDest(const CStringW& file, PDAnnot annot, PDViewDestination dest, int page) {
  CStringW base;
  GetTargetOrFilePath(base);
  CAcrobatAction action;
  if (!action.CreateGoToRFromDest(file, base, m_doc, dest, page)) return false;
  PDLinkAnnotSetAction(annot, action.m_action);
  return true;
}

bool CAcrobatDoc::SetLinkGoToRToPage(const CStringW& file, PDAnnot annot, int page, ASAtom fit, const ASFixedRect& rect,
                                     ASFixed zoom) {
  CStringW base;
  GetTargetOrFilePath(base);
  CAcrobatAction action;
  if (!action.CreateGoToRToPage(m_doc, file, base, page, fit, rect, zoom)) return false;
  PDLinkAnnotSetAction(annot, action.m_action);
  return true;
}

bool CAcrobatDoc::SetLinkGoToRNamedRelative(const CStringW& file, PDAnnot annot, const CStringW& name) {
  CStringW base;
  GetTargetOrFilePath(base);
  CAcrobatAction action;
  if (!action.CreateGoToRNamedFromBase(file, base, m_doc, name)) return false;
  PDLinkAnnotSetAction(annot, action.m_action);
  return true;
}

bool CAcrobatDoc::SetLinkGoToRNamed(const CStringW& filePath, PDAnnot annot, const CStringW& name) {
  CAcrobatAction action;
  if (!action.CreateGoToRNamed(filePath, m_doc, name)) return false;
  PDLinkAnnotSetAction(annot, action.m_action);
  return true;
}

// ---- after a split

// Where a named destination of the document leads; false when the name is
// unknown or does not resolve to a place.
static bool ResolveNamedDest(PDDoc doc, const CStringW& name, PDViewDestination& resolved, ASInt32& page, ASAtom& fit,
                             ASFixedRect& rect, ASFixed& zoom) {
  if (!FindNamedDestinationW(doc, name, resolved)) return false;
  resolved = PDViewDestResolve(resolved, doc);
  if (!PDViewDestIsValid(resolved)) return false;
  PDViewDestGetAttr(resolved, &page, &fit, &rect, &zoom);
  return true;
}

bool CAcrobatDoc::UpdateLinksAfterSplit(CAcrobatDoc& output, int outputIndex,
                                        const CArray<CGroupOfPageRanges, const CGroupOfPageRanges&>& outputs) {
  if (outputIndex < 0 || outputIndex >= outputs.GetSize()) throw std::invalid_argument("output index");
  PDDoc out = output.GetPDDoc();
  if (!out) return false;
  // A split starts at its first output: names gathered for an earlier split
  // of this document may no longer hold.
  if (outputIndex == 0) m_linkNamesByPage.reset();
  int count = output.GetPageCount();
  for (int i = 0; i < count; ++i) {
    CAcrobatPage page;
    bool acquired = true;
    DURING
      page.Attach(PDDocAcquirePage(out, i));
      HANDLER
      acquired = false;
    END_HANDLER
    if (!acquired) return false;
    int annots = page.GetNumAnnots();
    for (int a = 0; a < annots; ++a) {
      PDAnnot annot;
      page.GetAnnot(a, annot);
      if (PDAnnotIsValid(annot)) RewriteLinkAfterSplit(output, i, annot, outputIndex, outputs);
    }
  }
  AddLinkNamesToSplitOutput(output, outputs[outputIndex]);
  return true;
}

// Gathers, once, the named destinations the links of this document use, by
// the page they lead to: one walk of the links, whatever the number of outputs.
void CAcrobatDoc::GatherLinkNamesByPage() {
  m_linkNamesByPage = std::make_shared<std::unordered_multimap<int, LinkName>>();
  std::set<CStringW> seen;
  int count = GetPageCount();
  for (int i = 0; i < count; ++i) {
    CAcrobatPage page;
    bool acquired = true;
    DURING
      page.Attach(PDDocAcquirePage(m_doc, i));
      HANDLER
      acquired = false;
    END_HANDLER
    if (!acquired) continue;
    int annots = page.GetNumAnnots();
    for (int a = 0; a < annots; ++a) {
      PDAnnot annot;
      page.GetAnnot(a, annot);
      if (!PDAnnotIsValid(annot) || !IsLinkOrWidget(annot)) continue;
      DURING
        PDAction action = PDLinkAnnotGetAction(annot);
        if (PDActionIsValid(action) && IsAtom(PDActionGetSubtype(action), "GoTo")) {
          CStringW name;
          GetActionDestName(action, name);
          PDViewDestination dest{};
          LinkName entry{name, ASAtomFromString("XYZ"), {}, 0};
          SetRectUndefined(entry.rect);
          ASInt32 p = -1;
          if (!name.IsEmpty() && seen.insert(name).second &&
              ResolveNamedDest(m_doc, name, dest, p, entry.fit, entry.rect, entry.zoom) && p >= 0)
            m_linkNamesByPage->emplace(static_cast<int>(p), entry);
        }
        HANDLER
        LogValue(u"A link's named destination could not be read", HostErrorText(ERRORCODE), 1);
      END_HANDLER
    }
  }
}

// Gives a split output every name that links (in it or in other outputs)
// use for its pages: links from other outputs open it by those names.
void CAcrobatDoc::AddLinkNamesToSplitOutput(CAcrobatDoc& output, const CGroupOfPageRanges& group) {
  if (!m_linkNamesByPage) GatherLinkNamesByPage();
  if (m_linkNamesByPage->empty()) return;
  PDDoc out = output.GetPDDoc();
  int sourceCount = GetPageCount();
  // The output still holds its leading page: position p is page p + 1.
  int positions = output.GetPageCount() - 1;
  for (int p = 0; p < positions; ++p) {
    int sp = group.GetSourcePage(p, sourceCount);
    if (sp < 0) continue;
    auto [first, last] = m_linkNamesByPage->equal_range(sp);
    for (auto it = first; it != last; ++it) {
      const LinkName& entry = it->second;
      DURING
        if (!HasNamedDestination(out, entry.name, true)) {
          PDViewDestination dest = MakeViewDestination(out, p + 1, entry.fit, entry.rect, entry.zoom);
          AddNamedDestination(out, entry.name, dest, false);
        }
        HANDLER
        LogValue(u"A named destination could not be added to an output", entry.name, 1);
      END_HANDLER
    }
  }
}

namespace {

// Where a link of a split output leads in the source document, as its
// action says, and how the page is shown.
struct SourceTarget {
  int page = -1;
  ASAtom fit = ASAtomFromString("XYZ");
  ASFixedRect rect;
  ASFixed zoom = 0;
  bool wasGoTo = false;
  PDViewDestination resolved{};
  CStringW name;
};

// A go-to action; false when it leads nowhere. The output still holds one
// leading page in front of its own pages, so its page i is position i - 1
// of the output document.
bool GoToTarget(PDDoc source, PDDoc out, PDAction action, const CGroupOfPageRanges& group, int sourceCount,
                SourceTarget& t) {
  t.wasGoTo = true;
  GetActionDestName(action, t.name);
  ASInt32 p = -1;
  if (!t.name.IsEmpty()) {
    // A name reads the same in the source: where it leads there.
    if (!ResolveNamedDest(source, t.name, t.resolved, p, t.fit, t.rect, t.zoom)) return false;
    t.page = p;
    return true;
  }
  // An explicit destination came along with the copied pages and names a
  // page of the output: back to the source page shown there.
  t.resolved = PDViewDestResolve(PDActionGetDest(action), out);
  if (!PDViewDestIsValid(t.resolved)) return false;
  PDViewDestGetAttr(t.resolved, &p, &t.fit, &t.rect, &t.zoom);
  t.page = group.GetSourcePage(p - 1, sourceCount);
  return true;
}

// A named action that moves by pages, from the source page the link's own
// page (of the output) was copied from; -1 when it names no such move.
int NamedActionTarget(PDDoc out, PDAction action, const CGroupOfPageRanges& group, int page, int sourceCount,
                      bool& isName) {
  CAcrobatAction wrapped;
  wrapped.m_action = action;
  wrapped.m_doc = out;
  CosObj entry;
  wrapped.GetEntry(entry, "N");
  isName = CosObjGetType(entry) == CosName;
  if (!isName) return -1;
  const char* named = ASAtomGetString(CosNameValue(entry));
  int sp = group.GetSourcePage(page - 1, sourceCount);
  if (!strcmp(named, "NextPage")) return sp >= 0 ? (sp + 1 < sourceCount ? sp + 1 : sp) : -1;
  if (!strcmp(named, "PrevPage")) return sp >= 0 ? (sp - 1 > 0 ? sp - 1 : 0) : -1;
  if (!strcmp(named, "FirstPage")) return 0;
  if (!strcmp(named, "LastPage")) return sourceCount - 1;
  return -1;
}

// Points the link at the target: a page of this output, another output
// (by the name, which that output holds, or by its page), or else the
// source file itself. True when the link's action was replaced.
bool PointLinkAt(CAcrobatDoc& source, CAcrobatDoc& output, PDAnnot annot, const SourceTarget& t,
                 const CArray<CGroupOfPageRanges, const CGroupOfPageRanges&>& outputs, int outputIndex,
                 int sourceCount) {
  int position = 0, holder = outputIndex;
  if (FindOutputDocumentForPage(outputs, t.page, sourceCount, position, holder)) {
    if (holder == outputIndex) {
      if (!t.name.IsEmpty()) return output.SetLinkGoToNamed(annot, t.name, position + 1, t.fit, t.rect, t.zoom);
      return output.SetLinkGoTo(annot, position + 1, t.fit, t.rect, t.zoom);
    }
    const CStringW& file = outputs[holder].FilenameW;
    // The other output holds every name that leads into its pages (see
    // UpdateLinksAfterSplit), so the link opens it by that name.
    if (t.wasGoTo && !t.name.IsEmpty()) return output.SetLinkGoToRNamedRelative(file, annot, t.name);
    if (t.wasGoTo) return output.SetLinkGoToRFromDest(file, annot, t.resolved, position);
    return output.SetLinkGoToRToPage(file, annot, position, t.fit, t.rect, t.zoom);
  }
  // A working copy names the user's file it was made from, which does not
  // hold the names given on the copy: its links lead to the page.
  CStringW sourcePath;
  source.GetTargetOrFilePath(sourcePath);
  if (!t.name.IsEmpty() && source.GetTargetPath().IsEmpty()) return output.SetLinkGoToRNamed(sourcePath, annot, t.name);
  return output.SetLinkGoToRToPage(sourcePath, annot, t.page, t.fit, t.rect, t.zoom);
}

}  // namespace

void CAcrobatDoc::RewriteLinkAfterSplit(CAcrobatDoc& output, int page, PDAnnot annot, int outputIndex,
                                        const CArray<CGroupOfPageRanges, const CGroupOfPageRanges&>& outputs) {
  if (!IsLinkOrWidget(annot) || !m_doc || !output.GetPDDoc()) return;
  if (outputIndex < 0 || outputIndex >= outputs.GetSize()) throw std::invalid_argument("output index");
  PDDoc out = output.GetPDDoc();
  const CGroupOfPageRanges& group = outputs[outputIndex];
  int sourceCount = GetPageCount();
  DURING
    PDAction action = PDLinkAnnotGetAction(annot);
    if (!PDActionIsValid(action)) return;
    SourceTarget t;
    SetRectUndefined(t.rect);
    ASAtom subtype = PDActionGetSubtype(action);
    if (IsAtom(subtype, "GoTo")) {
      if (!GoToTarget(m_doc, out, action, group, sourceCount, t)) return;
    } else if (IsAtom(subtype, "Named")) {
      bool isName = false;
      t.page = NamedActionTarget(out, action, group, page, sourceCount, isName);
      if (!isName) return;
    } else {
      return;
    }
    if (t.page < 0) return;
    PDAnnotWillChangeAction(annot);
    if (PointLinkAt(*this, output, annot, t, outputs, outputIndex, sourceCount)) DestroyReplacedAction(annot, action);
    HANDLER
    LogValue(u"A link could not be pointed at the output", HostErrorText(ERRORCODE), 1);
  END_HANDLER
}

// ---- merged documents

bool CopyLinkWithNewTarget(PDAnnot annot, PDDoc destination, int linkPage, int targetPage, ASAtom fit,
                           const ASFixedRect& rect, ASFixed zoom, CLinkPageScan* scan) {
  CAcrobatAction goTo;
  if (!goTo.CreateGoTo(destination, targetPage, fit, rect, zoom)) return false;

  // The link's own entries, copied one level deep into the destination;
  // what ties it to the source (its page, its action, its structure place,
  // its pop-up) stays behind.
  CosDoc cosDest = PDDocGetCosDoc(destination);
  CosObj from = PDAnnotGetCosObj(annot);
  CosObj copy = CosNewDict(cosDest, true, 8);
  struct Entry {
    CosObj key, value;
  };
  CArray<Entry, const Entry&> entries;
  CosObjEnum(
      from,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        static_cast<CArray<Entry, const Entry&>*>(data)->Add(Entry{key, value});
        return true;
      },
      &entries);
  static const ASAtom leftBehind[] = {ASAtomFromString("P"),     ASAtomFromString("A"),
                                      ASAtomFromString("Dest"),  ASAtomFromString("StructParent"),
                                      ASAtomFromString("Popup"), ASAtomFromString("Parent")};
  for (INT_PTR e = 0; e < entries.GetSize(); ++e) {
    ASAtom key = CosNameValue(entries[e].key);
    if (std::find(std::begin(leftBehind), std::end(leftBehind), key) != std::end(leftBehind)) continue;
    CosDictPut(copy, key, CosObjCopy(entries[e].value, cosDest, false));
  }
  PDAnnot link = PDAnnotFromCosObj(copy);
  PDLinkAnnotSetAction(link, goTo.m_action);
  ASFixedRect linkRect{};
  PDAnnotGetRect(link, &linkRect);

  // Only links that came over with the page give way: any other annotation
  // in that place (a note, a field) is the user's.
  static const ASAtom linkAtom = ASAtomFromString("Link");
  CAcrobatPage target;
  target.Attach(PDDocAcquirePage(destination, linkPage));
  CLinkPageScan own;
  CLinkPageScan& known = scan ? *scan : own;
  const int count = target.GetNumAnnots();
  if (known.page != linkPage || count < 0 || known.rects.size() != static_cast<size_t>(count)) {
    known.rects.clear();
    for (int a = 0; a < count; ++a) {
      PDAnnot other;
      target.GetAnnot(a, other);
      std::optional<ASFixedRect> r;
      if (PDAnnotIsValid(other) && PDAnnotGetSubtype(other) == linkAtom) PDAnnotGetRect(other, &r.emplace());
      known.rects.push_back(r);
    }
  }
  // Known again only once this copy is whole: a copy that fails half way
  // leaves the next one to read the page afresh.
  known.page = -1;
  for (int a = count - 1; a >= 0; --a) {
    const std::optional<ASFixedRect>& otherRect = known.rects[static_cast<size_t>(a)];
    if (!otherRect || !IsRectInside(*otherRect, linkRect)) continue;
    target.RemoveAnnot(a);
    known.rects.erase(known.rects.begin() + a);
  }
  target.AddAnnotAtEnd(link);
  known.rects.push_back(linkRect);
  known.page = linkPage;
  // The drawing is as it was: the page is only marked changed, never
  // parsed (a merge copies thousands of links).
  PDPageNotifyContentsDidChange(target.GetPage());
  return true;
}

bool GetLinkGoToTarget(PDAnnot annot, PDDoc source, int& page, ASAtom& fit, ASFixedRect& rect, ASFixed& zoom) {
  page = -1;
  PDAction action = PDLinkAnnotGetAction(annot);
  static const ASAtom goTo = ASAtomFromString("GoTo");
  if (!PDActionIsValid(action) || PDActionGetSubtype(action) != goTo) return false;
  CAcrobatAction wrapped;
  wrapped.m_action = action;
  wrapped.m_doc = source;
  return wrapped.GetDestAttributes(page, fit, rect, zoom) && page >= 0;
}

bool CopyMergedLinkProc(int page, int, bool, PDAnnot annot, void* clientData) {
  auto* context = static_cast<CMergedLinksContext*>(clientData);
  if (!context) return true;
  DURING
    int destPage = -1;
    ASAtom fit = ASAtomNull;
    ASFixedRect rect{};
    ASFixed zoom = 0;
    if (!GetLinkGoToTarget(annot, context->source, destPage, fit, rect, zoom)) return true;
    int newPage = destPage + context->offset;
    int linkPage = page + context->offset;
    if (newPage < 0 || newPage > context->lastPage) return true;
    if (linkPage < 0 || linkPage > context->lastPage) return true;
    CopyLinkWithNewTarget(annot, context->destination, linkPage, newPage, fit, rect, zoom, &context->scan);
    HANDLER
    LogValue(u"A link could not be copied into the merged document", HostErrorText(ERRORCODE), 1);
  END_HANDLER
  return true;
}

bool UpdateMergedLinks(CAcrobatDoc& destination, CAcrobatDoc& source, const CPageSelection& selection, int offset) {
  if (!destination.GetPDDoc() || !source.GetPDDoc()) return false;
  CMergedLinksContext context;
  context.offset = offset;
  context.lastPage = destination.GetPageCount() - 1;
  context.destination = destination.GetPDDoc();
  context.source = source.GetPDDoc();
  bool result = false;
  DURING
    result = UpdateLinksOnPages(source, selection, CopyMergedLinkProc, nullptr, &context);
    HANDLER
    result = false;
  END_HANDLER
  return result;
}
