// The wrapper of one host page: its content, boxes, rotation, annotations,
// view-space rectangles, content walks, rendering and pixel tests, page
// text, annotation text, Bates marks and the element census.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/HostOwners.h"
#include "mfc/Collections.h"
#include "mfc/GdiObjects.h"

// What the content walk hands its callback about one element.
struct CPageElementRef {
  PDEContent content = nullptr;  // the content that holds the element
  int index = 0;                 // its index there
  ASFixedMatrix matrix{};        // identity at the top; a form's own matrix inside it
  PDEElement element = nullptr;
};

typedef bool (*PageElementProc)(CPageElementRef* ref, PDEElement element, int type, void* clientData);

// The word enumeration's client data.
class CPathObject;

// Elements of the page's content that some element uses in its clipping path.
typedef CMap<PDEElement, PDEElement, int, int> CClipElementSet;

struct CPageWordFilter {
  CPageWordFilter() = default;
  CPageWordFilter(const CPageWordFilter&) = delete;
  CPageWordFilter& operator=(const CPageWordFilter&) = delete;
  CArray<ASFixedRect, const ASFixedRect&> rects;
  bool useRects = false;
  CStringW text;
  double threshold = 0.5;
  HostTextOwner wordText;  // one text object for every word of the page
};

// The 53 counters of the element census.
constexpr int kElementKindCount = 53;

class CAcrobatPage {
 public:
  CAcrobatPage();
  virtual ~CAcrobatPage();
  CAcrobatPage(const CAcrobatPage&) = delete;
  CAcrobatPage& operator=(const CAcrobatPage&) = delete;

  // Lifetime and content.
  void Attach(PDPage page);
  void Release();
  bool AcquireContent();
  bool ReleaseContent();
  bool CommitContent();
  int GetNumContentElements();
  PDPage GetPage() const { return m_page; }
  PDEContent GetContent() const { return m_content; }

  // Page facts.
  int GetPageNumber();
  PDDoc GetDoc();
  CosDoc GetCosDoc();
  int GetRotation();
  void SetRotation(int angle);
  bool GetMediaBox(ASFixedRect& box);
  bool GetCropBox(ASFixedRect& box);
  bool GetRotatedCropBox(ASFixedRect& box);
  bool IsLandscape();
  bool SetCropBox(const ASFixedRect& box);
  bool SetTrimBox(const ASFixedRect& box);
  bool SetArtBox(const ASFixedRect& box);
  bool SetBleedBox(const ASFixedRect& box);
  bool SetBoxes(const ASFixedRect& box);
  void GetTransition(PDTrans& trans);
  void SetTransition(PDTrans trans);
  bool HasTransition();
  ASFixed GetDuration();
  void SetDuration(ASFixed duration);

  // Annotations.
  int GetNumAnnots();
  void GetAnnot(int index, PDAnnot& annot);
  bool RemoveAnnot(int index);
  bool AddAnnotAtEnd(PDAnnot annot);

  // Page space and view space.
  bool PageToViewRect(const ASFixedRect& page, ASFixedRect& view);
  bool ViewToPageRect(const ASFixedRect& view, ASFixedRect& page);

  // Content walks.
  bool WalkContent(PageElementProc proc, void* clientData);
  bool WalkContentFlat(PageElementProc proc, void* clientData);

  // Rendering and pixel tests.
  bool DrawToBitmap(CBitmap& bitmap, int divisor, int bitsPerPixel, int minWidth, int minHeight);
  bool GetImageMD5(CStringA& digest, int divisor, int minWidth, int minHeight);
  bool GetWhiteRatio(double& ratio);
  bool IsBlank(double tolerance);
  // As IsBlank, but false when the page could not be drawn (blank is then
  // false): such a page is neither blank nor known to hold ink.
  bool TestBlank(double tolerance, bool& blank);
  bool IsBlankStrict();

  // Page text and annotation text.
  bool GetText(PDWordFinder wordFinder, const ASFixedRect& viewRect, bool useRect, CStringW& text, bool withAnnots,
               double threshold);
  bool GetTextA(PDWordFinder wordFinder, const ASFixedRect& viewRect, bool useRect, CStringA& text, bool withAnnots);
  bool GetTextInRects(PDWordFinder wordFinder, const CArray<ASFixedRect, const ASFixedRect&>& viewRects, bool useRects,
                      CStringW& text, bool withAnnots, double threshold);
  bool HasText(PDWordFinder wordFinder);
  bool HasNoImages(ASFixedRect& rect);
  bool GetAnnotsText(CStringW& text, const ASFixedRect& viewRect, bool useRect, bool skipFreeText);
  bool GetAnnotTextBySubtype(CStringA& text, const ASFixedRect& viewRect, bool useRect,
                             const CArray<ASAtom, ASAtom>& subtypes);

  // Bates marks and the census.
  bool GetBatesNumberText(CStringW& text);
  bool CountElementKinds(CDWordArray& census);

  // Drawing objects and text written into the page's content.
  bool AddPathObject(CPathObject& object);
  bool StampText(ASFixed x, ASFixed y, const CStringArray& lines);

  // Editing the page's content as a whole.
  bool ClearContent();
  bool CopyContentFrom(CAcrobatPage& source);
  bool CopyRegionFrom(CAcrobatPage& source, const ASFixedRect& region, bool setCropBox);
  bool MoveContent(ASFixed dx, ASFixed dy, const ASFixedRect& unusedRect, bool unusedFlag);
  bool MovePatterns(const ASFixedMatrix& translation);
  bool MoveAnnots(double dx, double dy);
  bool MoveAnnot(int index, double dx, double dy);
  bool CopyAnnot(PDAnnot source, ASFixed dx, ASFixed dy);
  int CollectClipElements(CClipElementSet& set);
  bool RemoveContainersByTag(const CStringA& tag);

 protected:
  bool Walk(PDEContent content, const ASFixedMatrix& matrix, bool enterForms, PageElementProc proc, void* clientData);
  bool EnumWords(PDWordFinder wordFinder, CPageWordFilter& filter);

  PDPage m_page = nullptr;
  PDEContent m_content = nullptr;
  bool m_contentAcquired = false;
};

// Bates marks.
bool IsBatesForm(PDEElement element);
void CollectFormText(PDEElement form, CStringA& text);

// The census.
void ResetElementKindCounts(CDWordArray& census);
DWORD GetElementKindCount(const CDWordArray& census, int kind);
CStringW GetElementKindName(int kind);

// The word's text as wide text (flags 0x40 in use).
void GetWordText(PDWord word, ASUns32 flags, CStringW& text);
