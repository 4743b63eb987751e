// The view side of open documents: one view record per document with its
// page view (current page, selection, scroll position), and the window the
// plug-in's modal dialogs are shown over. Headless: nothing is drawn, but
// every request changes the state a person would see change.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "av/HostApp.h"
#include "core/HostCore.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "pd/TextSelect.h"
#include "win/WinUser.h"

struct _t_AVPageViewRec {
  AVDoc doc = nullptr;
  ASInt32 page = 0;
  int operations = 0;  // open Begin/End operation brackets
  AVDevCoord scrollX = 0;
  AVDevCoord scrollY = 0;
  std::string zoomType = "NoVary";  // as the document script names it
};

struct _t_AVDocRec {
  PDDoc pdDoc = nullptr;
  _t_AVPageViewRec view;
  ASAtom selectionType = ASAtomNull;
  ASFixedRect selectedRect{};
  _t_PDTextSelectRec selectedText;
  void* selection = nullptr;
  // What the window's side panel shows: 1 nothing, 2 page thumbnails, 3
  // bookmarks, as the document's page mode names them.
  PDPageMode panel = PDUseNone;
};

namespace {

AVDoc Need(AVDoc doc) {
  if (!doc) host::Raise(genErrBadParm);
  return doc;
}

AVPageView Need(AVPageView view) {
  if (!view) host::Raise(genErrBadParm);
  return view;
}

double ToDouble(ASFixed f) { return f / 65536.0; }

std::map<PDDoc, std::unique_ptr<_t_AVDocRec>>& Views() {
  static std::map<PDDoc, std::unique_ptr<_t_AVDocRec>> views;
  return views;
}

}  // namespace

namespace host {

// The active document's view is made when first asked for; another
// document keeps the view it had while it was active.
AVDoc ViewOfDocument(PDDoc doc) {
  if (!doc) return nullptr;
  if (doc == ActiveDocument()) return hostimpl::AVAppGetActiveDoc();
  auto found = Views().find(doc);
  return found == Views().end() ? nullptr : found->second.get();
}

std::string PageViewZoom(AVPageView view) { return view ? view->zoomType : std::string(); }
void SetPageViewZoom(AVPageView view, const std::string& zoomType) {
  if (view) view->zoomType = zoomType;
}

}  // namespace host

namespace {

// A later document at the same address must not inherit the old view: the
// view goes as its document closes.
void ForgetDocumentView(PDDoc doc) { Views().erase(doc); }
const bool kViewsGoWithTheirDocuments = (host::SetDocumentClosingHook(ForgetDocumentView), true);

}  // namespace

namespace hostimpl {

// One view record per open document, made when first asked for.
AVDoc AVAppGetActiveDoc(void) {
  PDDoc doc = host::ActiveDocument();
  if (!doc) return nullptr;
  auto& view = Views()[doc];
  if (!view) {
    view = std::make_unique<_t_AVDocRec>();
    view->pdDoc = doc;
    view->view.doc = view.get();
  }
  return view.get();
}

// The host's main window when it has one (none in the headless host
// program: dialogs then have no owner, as over the desktop).
HWND WinAppGetModalParent(AVDoc) { return FindWindowA("AcrobatSDIWIndow", nullptr); }

AVPageView AVDocGetPageView(AVDoc doc) { return &Need(doc)->view; }

PDDoc AVDocGetPDDoc(AVDoc doc) { return Need(doc)->pdDoc; }

void AVPageViewBeginOperation(AVPageView view) { ++Need(view)->operations; }

void AVPageViewEndOperation(AVPageView view) {
  if (Need(view)->operations > 0) --view->operations;
}

// A page outside the document is ignored, as the viewer does.
void AVPageViewGoTo(AVPageView view, ASInt32 page) {
  Need(view);
  if (page < 0 || page >= PDDocGetNumPages(view->doc->pdDoc)) return;
  view->page = page;
  view->scrollX = view->scrollY = 0;
}

ASInt32 AVPageViewGetPageNum(AVPageView view) { return Need(view)->page; }

// The window's panel only; the document's own page mode is left alone.
void AVDocSetViewMode(AVDoc doc, PDPageMode mode) {
  Need(doc);
  if (mode < PDDontCare || mode > PDFullScreen) host::Raise(genErrBadParm);
  if (mode == PDDontCare) return;
  doc->panel = mode;
  host::HostLog("panel mode " + std::to_string(mode));
}

PDPageMode AVDocGetViewMode(AVDoc doc) { return Need(doc)->panel; }

// Rectangle selections ("Bitmap", the data a page rectangle) and text
// selections ("Text", the data a PDTextSelect of this document) are kept,
// both copied, so the caller keeps and frees its own.
ASBool AVDocSetSelection(AVDoc doc, ASAtom type, void* data, ASBool) {
  Need(doc);
  if (!data) return false;
  if (type == ASAtomFromString("Bitmap")) {
    doc->selectedRect = *static_cast<const ASFixedRect*>(data);
    doc->selection = &doc->selectedRect;
  } else if (type == ASAtomFromString("Text")) {
    const auto* text = static_cast<const _t_PDTextSelectRec*>(data);
    if (text->doc != doc->pdDoc) return false;
    doc->selectedText = *text;
    doc->selection = &doc->selectedText;
  } else {
    return false;
  }
  doc->selectionType = type;
  return true;
}

ASAtom AVDocGetSelectionType(AVDoc doc) { return Need(doc)->selectionType; }

void* AVDocGetSelection(AVDoc doc) { return Need(doc)->selection; }

// Device space at 100% zoom: x from the media box's left edge, y down from
// its top edge, whole pixels.
void AVPageViewRectToDevice(AVPageView view, const ASFixedRect* rect, AVDevRect* out) {
  if (!Need(view) || !rect || !out) host::Raise(genErrBadParm);
  PDPage page = PDDocAcquirePage(view->doc->pdDoc, view->page);
  ASFixedRect media{};
  PDPageGetMediaBox(page, &media);
  PDPageRelease(page);
  double left = ToDouble(rect->left) - ToDouble(media.left);
  double right = ToDouble(rect->right) - ToDouble(media.left);
  double top = ToDouble(media.top) - ToDouble(rect->top);
  double bottom = ToDouble(media.top) - ToDouble(rect->bottom);
  out->left = static_cast<AVDevCoord>(std::lround(std::min(left, right)));
  out->right = static_cast<AVDevCoord>(std::lround(std::max(left, right)));
  out->top = static_cast<AVDevCoord>(std::lround(std::min(top, bottom)));
  out->bottom = static_cast<AVDevCoord>(std::lround(std::max(top, bottom)));
}

// Scrolls so the rectangle shows with the margin before the favoured edges.
void AVPageViewScrollToRect(AVPageView view, const AVDevRect* rect, ASBool favorLeft, ASBool favorTop,
                            AVDevSize margin) {
  if (!Need(view) || !rect) host::Raise(genErrBadParm);
  view->scrollX = std::max<AVDevCoord>(0, (favorLeft ? rect->left : rect->right) - margin);
  view->scrollY = std::max<AVDevCoord>(0, (favorTop ? rect->top : rect->bottom) - margin);
}

void AVPageViewGetScrollPosition(AVPageView view, AVDevCoord* x, AVDevCoord* y) {
  Need(view);
  if (x) *x = view->scrollX;
  if (y) *y = view->scrollY;
}

}  // namespace hostimpl
