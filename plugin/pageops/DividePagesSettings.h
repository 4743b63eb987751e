// Dividing pages: each selected page is cut into several output pages, two
// halves or four quarters of itself ("Automatic") or a list of areas the
// user drew ("Custom"). Every part is a copy of the input page showing one
// area through its own crop box. The settings record keeps its cabinet form
// and ".apd" profiles ("DividePageSettings" sub-cabinet).
#pragma once

#include "HostAPI.h"
#include "mfc/Collections.h"

class CAcrobatDoc;

using CFixedRectArray = CArray<ASFixedRect, const ASFixedRect&>;

class CDividePagesSettings {
 public:
  CDividePagesSettings();
  CDividePagesSettings(const CDividePagesSettings& other);
  CDividePagesSettings& operator=(const CDividePagesSettings& other);

  void Reset();
  // Every stored field and the areas; the progress monitor and its data are
  // not copied.
  void Copy(const CDividePagesSettings& other);
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  bool SaveToSubCab(const char* key, ASCab parent) const;
  bool LoadFromSubCab(const char* key, ASConstCab parent);
  // The crop box and rotation of the 0-based page of `doc` become the
  // sample page; false, nothing changed, for a page outside the document.
  bool SetInputPageFromDocument(PDDoc doc, int page);
  double GetInputPageWidth() const;
  double GetInputPageHeight() const;
  // The record's own monitor, else the host's document progress monitor
  // (whose client data the host writes into the record).
  ProgressMonitor GetProgressMonitor();

  ASFixedRect InputPageSize;
  ASInt16 InputPageRotation;
  int PageSelection;      // 0 all pages, 1 current page, 2 StartPage..EndPage
  int OrientationSubSet;  // 0 every page, 1 only portrait, 2 only landscape
  int StartPage;
  int EndPage;
  bool CopyCropMargins;
  bool RemovePageLabels;
  bool SkipPagesOfDifferentSize;
  int PageDivisionMode;   // 0 automatic, 1 custom areas
  int NumAutoOutputPage;  // 1 halves, 2 quarters
  CFixedRectArray OutputPages;
  void* m_progressClientData = nullptr;
  ProgressMonitor m_progressMonitor = nullptr;
};

// A profile written by a settings cabinet with the record held under this key.
constexpr char kDividePagesProfileKey[] = "DividePageSettings";

// The areas of the automatic division of a displayed sample page: `passes`
// times every area is replaced by its two halves (1 halves, 2 quarters).
void ComputeAutomaticAreas(const CDividePagesSettings& settings, int passes, CFixedRectArray& areas);

// Divides the selected pages of the document in place; true when every
// selected page was divided. Pages divided before a failure stay divided.
bool DividePages(CDividePagesSettings& settings, CAcrobatDoc& doc);

// The monitor's value, then at most 11 pending paint messages dispatched.
void UpdateProgressAndPaint(ProgressMonitor monitor, int value, void* clientData);

// The last-used settings of the divide command, kept for the process only.
CDividePagesSettings& GetDividePagesSettings();
