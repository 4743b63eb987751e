/*
 * Holds the settings for cutting pages into parts and does the cutting. The record goes to and
 * from host cabinets through a table of fields plus a counted list of areas, with geometry in
 * 16.16 fixed point. ComputeAutomaticAreas turns the sample page's size and rotation into halves
 * or quarters. DividePages walks the selected pages, hands the area list to
 * CAcrobatDoc::DividePage and follows how page numbers move as parts are added. OutputPages must
 * be filled before DividePages, which refuses an empty list.
 */
#include "pageops/DividePagesSettings.h"

#include <algorithm>
#include <cmath>

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SettingsFields.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "win/WinUser.h"

namespace {

// A profile is outside input: a count far beyond any page's parts must not
// make the reader build millions of areas.
constexpr int kMaxOutputAreas = 1000;

// Points to 16.16 fixed point, held at the ends of the range because C++ leaves the conversion of
// a double too big for the integer undefined. 612 gives 612 * 65536 = 40108032, while 40000 gives
// 0x7FFFFFFF.
ASFixed Saturated(double points) {
  if (points < -32767) return static_cast<ASFixed>(0x80000000);
  if (points > 32767) return 0x7FFFFFFF;
  return static_cast<ASFixed>(points * 65536);
}

ASFixed FromPoints(double points) { return FixedFromDouble(points); }

// Halves of an area of the displayed page: left and right of a wide one,
// top and bottom of any other, in that order.
void SplitAreaInHalves(const ASFixedRect& r, ASFixedRect& first, ASFixedRect& second) {
  const double left = r.left / 65536.0, right = r.right / 65536.0;
  const double top = r.top / 65536.0, bottom = r.bottom / 65536.0;
  const double width = std::fabs(right - left), height = std::fabs(bottom - top);
  // An area from x = 0 to 792 that is 612 high is cut at x = 396; a square one takes the else
  // branch and is cut into top and bottom.
  if (width > height) {
    first = ASFixedRect{FromPoints(left), FromPoints(top), FromPoints(left + width / 2), FromPoints(bottom)};
    second = ASFixedRect{FromPoints(left + width / 2), FromPoints(top), FromPoints(right), FromPoints(bottom)};
  } else {
    first = ASFixedRect{FromPoints(left), FromPoints(top), FromPoints(right), FromPoints(bottom + height / 2)};
    second = ASFixedRect{FromPoints(left), FromPoints(bottom + height / 2), FromPoints(right), FromPoints(bottom)};
  }
}

void SetMonitorText(ProgressMonitor monitor, const CStringA& text, void* data) {
  if (!monitor || !monitor->setText) return;
  HostTextOwner t(ASTextFromEncoded(text, ASGetHostEncoding()));
  monitor->setText(t.get(), data);
}

// The page the host's window shows of this document; -1 without a window.
int DisplayedPage(PDDoc doc) {
  AVDoc window = AVDocFromPDDoc(doc);
  if (!window) return -1;
  AVPageView view = AVDocGetPageView(window);
  return view ? AVPageViewGetPageNum(view) : -1;
}

// A missing "InputPageSize" leaves the rectangle as it is.
const auto kDividePagesFields = std::tuple{
    BoolField("RemovePageLabels", &CDividePagesSettings::RemovePageLabels, false),
    BoolField("SkipPagesOfDifferentSize", &CDividePagesSettings::SkipPagesOfDifferentSize, false),
    BoolField("CopyCropMargins", &CDividePagesSettings::CopyCropMargins, false),
    IntField("StartPage", &CDividePagesSettings::StartPage, 0),
    IntField("EndPage", &CDividePagesSettings::EndPage, 0),
    IntField("InputPageRotation", &CDividePagesSettings::InputPageRotation, 0),
    IntField("PageSelection", &CDividePagesSettings::PageSelection, 0),
    RectField("InputPageSize", &CDividePagesSettings::InputPageSize),
    IntField("PageDivisionMode", &CDividePagesSettings::PageDivisionMode, 0),
    IntField("NumAutoOutputPage", &CDividePagesSettings::NumAutoOutputPage, 2),
    IntField("OrientationSubSet", &CDividePagesSettings::OrientationSubSet, 0),
};

}  // namespace

CDividePagesSettings::CDividePagesSettings() { Reset(); }

CDividePagesSettings::CDividePagesSettings(const CDividePagesSettings& other) { Copy(other); }

CDividePagesSettings& CDividePagesSettings::operator=(const CDividePagesSettings& other) {
  // Copy begins with Reset, so assigning a record to itself without this test would wipe it.
  if (this != &other) Copy(other);
  return *this;
}

// These starting values differ from the defaults in kDividePagesFields: a new record has
// SkipPagesOfDifferentSize true and NumAutoOutputPage 1, where the table gives false and 2.
void CDividePagesSettings::Reset() {
  InputPageSize = ASFixedRect{0, 0, 0, 0};
  InputPageRotation = 0;
  PageSelection = 0;
  OrientationSubSet = 0;
  StartPage = 0;
  EndPage = 0;
  CopyCropMargins = false;
  RemovePageLabels = false;
  SkipPagesOfDifferentSize = true;
  PageDivisionMode = 0;
  NumAutoOutputPage = 1;
  OutputPages.RemoveAll();
  m_progressClientData = nullptr;
  m_progressMonitor = nullptr;
}

void CDividePagesSettings::Copy(const CDividePagesSettings& other) {
  // Clears the old areas, to which Append would otherwise add, and drops this record's own monitor
  // and client data.
  Reset();
  InputPageSize = other.InputPageSize;
  InputPageRotation = other.InputPageRotation;
  PageSelection = other.PageSelection;
  OrientationSubSet = other.OrientationSubSet;
  StartPage = other.StartPage;
  EndPage = other.EndPage;
  CopyCropMargins = other.CopyCropMargins;
  RemovePageLabels = other.RemovePageLabels;
  SkipPagesOfDifferentSize = other.SkipPagesOfDifferentSize;
  PageDivisionMode = other.PageDivisionMode;
  NumAutoOutputPage = other.NumAutoOutputPage;
  OutputPages.Append(other.OutputPages);
}

bool CDividePagesSettings::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  SaveFields(kDividePagesFields, *this, cab);
  ASCabPutInt(cab, "NumOutputPages", static_cast<ASInt32>(OutputPages.GetSize()));
  // Areas go under InputPageSize0, InputPageSize1 and so on; the plain InputPageSize key is the
  // sample page. Entries left over from a longer list are ignored, because LoadFromCab stops at
  // NumOutputPages.
  for (INT_PTR i = 0; i < OutputPages.GetSize(); ++i) {
    CStringA key;
    key.Format("InputPageSize%d", static_cast<int>(i));
    CabPutRect(key, cab, OutputPages[i]);
  }
  return true;
}

bool CDividePagesSettings::LoadFromCab(ASConstCab cab) {
  if (!cab) {
    Reset();
    return false;
  }
  LoadFields(kDividePagesFields, *this, cab);
  OutputPages.RemoveAll();
  const int count = std::clamp(static_cast<int>(ASCabGetInt(cab, "NumOutputPages", 0)), 0, kMaxOutputAreas);
  // A missing entry repeats the area before it.
  ASFixedRect area{0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("InputPageSize%d", i);
    CabGetRect(key, cab, area);
    OutputPages.Add(area);
  }
  return true;
}

bool CDividePagesSettings::SaveToSubCab(const char* key, ASCab parent) const {
  if (!parent) return false;
  HostCab cab(ASCabNew());
  SaveToCab(cab.get());
  // The cabinet is given up to the parent; an owner that kept it would destroy it at the end of
  // this function.
  ASCabPutCab(parent, key, cab.release());
  return true;
}

// A null parent ends in LoadFromCab's null branch, so the record falls back to the values of Reset
// and the result is false.
bool CDividePagesSettings::LoadFromSubCab(const char* key, ASConstCab parent) {
  return LoadFromCab(parent ? ASCabGetCab(parent, key) : nullptr);
}

bool CDividePagesSettings::SetInputPageFromDocument(PDDoc doc, int page) {
  if (!doc) return false;
  CAcrobatDoc wrapper(doc, true);
  if (page < 0 || page >= wrapper.GetPageCount()) return false;
  CAcrobatPage sample;
  ASFixedRect crop;
  // The fields are set after the last check, so a page that cannot be read leaves the old sample
  // whole.
  if (!wrapper.GetPage(sample, page) || !sample.GetCropBox(crop)) return false;
  InputPageRotation = static_cast<ASInt16>(sample.GetRotation());
  InputPageSize = crop;
  return true;
}

double CDividePagesSettings::GetInputPageWidth() const { return (InputPageSize.right - InputPageSize.left) / 65536.0; }

double CDividePagesSettings::GetInputPageHeight() const { return (InputPageSize.top - InputPageSize.bottom) / 65536.0; }

// The host call fills m_progressClientData, so that member has to be read after this call, as
// DividePages does.
ProgressMonitor CDividePagesSettings::GetProgressMonitor() {
  if (m_progressMonitor) return m_progressMonitor;
  return AVAppGetDocProgressMonitor(&m_progressClientData);
}

void ComputeAutomaticAreas(const CDividePagesSettings& settings, int passes, CFixedRectArray& areas) {
  double width = settings.GetInputPageWidth(), height = settings.GetInputPageHeight();
  // The areas are those of the page as displayed: 612 by 792 at 90 degrees is treated as 792 by
  // 612.
  if (settings.InputPageRotation == 90 || settings.InputPageRotation == 270) std::swap(width, height);
  areas.RemoveAll();
  areas.Add(ASFixedRect{0, Saturated(height), Saturated(width), 0});
  for (int pass = 0; pass < passes; ++pass) {
    // Fixed before the loop, which takes the front area off and puts its halves at the end, so
    // after n steps just the new halves remain, in order. A 612 by 792 page gives top and bottom
    // after one pass, then top left, top right, bottom left and bottom right after two.
    const INT_PTR n = areas.GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
      ASFixedRect first, second;
      SplitAreaInHalves(areas[0], first, second);
      areas.RemoveAt(0);
      areas.Add(first);
      areas.Add(second);
    }
  }
}

void UpdateProgressAndPaint(ProgressMonitor monitor, int value, void* clientData) {
  if (!monitor) return;
  if (monitor->setCurrValue) monitor->setCurrValue(value, clientData);
  MSG msg;
  // Paint messages alone are taken, so no click or key is dispatched in the middle of a run. The
  // bound is needed because Windows goes on producing WM_PAINT for a window that is not validated.
  for (int i = 0; i < 11 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessageW(&msg);
}

bool DividePages(CDividePagesSettings& settings, CAcrobatDoc& doc) {
  PDDoc pdDoc = doc.GetPDDoc();
  const int areaCount = static_cast<int>(settings.OutputPages.GetSize());
  if (!pdDoc || areaCount < 1) return false;
  ProgressMonitor monitor = settings.GetProgressMonitor();
  void* data = settings.m_progressClientData;
  bool result = true, begun = false;
  DURING
    const int last = doc.GetPageCount() - 1;
    int first = 0, end = last;
    if (settings.PageSelection == 1) {
      // Without a window this is -1 and the range stays the whole document.
      const int shown = DisplayedPage(pdDoc);
      if (shown >= 0) first = end = shown;
    } else if (settings.PageSelection == 2) {
      // The ends may come in either order. In a document of ten pages, StartPage 12 and EndPage 4
      // give 4 to 12, which the clamps below cut to 4 to 9.
      first = std::min(settings.StartPage, settings.EndPage);
      end = std::max(settings.StartPage, settings.EndPage);
    }
    first = std::clamp(first, 0, std::max(last, 0));
    end = std::clamp(end, 0, std::max(last, 0));
    const int total = std::max(end - first + 1, 1);
    if (monitor) {
      if (monitor->beginOperation) monitor->beginOperation(data);
      begun = true;
      if (monitor->setDuration) monitor->setDuration(total, data);
      SetMonitorText(monitor, "Processing pages...", data);
    }
    const int type = settings.PageDivisionMode == 1 ? 0 : settings.NumAutoOutputPage;
    int shift = 0, k = 0;
    for (int j = first; j <= end && result; ++j) {
      ++k;
      // The page index decides when to report and k what is reported: a range starting at index 7
      // first reports at j = 10, with k = 4.
      if (j % 10 == 0) {
        UpdateProgressAndPaint(monitor, k, data);
        CStringA text;
        text.Format("Processing pages: %d out of %d pages ", k, total);
        SetMonitorText(monitor, text, data);
      }
      const int p = j + shift;
      if (settings.OrientationSubSet == 1 || settings.OrientationSubSet == 2) {
        CAcrobatPage page;
        if (!doc.GetPage(page, p)) {
          result = false;
          break;
        }
        const bool landscape = page.IsLandscape();
        // With subset 1 a landscape page compares true to true and is skipped; with 2 a portrait
        // page compares false to false and is skipped. A skipped page leaves shift as it was.
        if (landscape == (settings.OrientationSubSet == 1)) continue;
      }
      // The automatic division cuts by its own count of parts, whatever the
      // area list holds: the next input page lies after the parts added.
      const int before = doc.GetPageCount();
      if (!doc.DividePage(p, p, settings.OutputPages, type)) {
        result = false;
        break;
      }
      // If dividing page 0 takes the count from 3 to 4, shift becomes 1 and input page 1 is next
      // looked for at 2.
      shift += doc.GetPageCount() - before;
    }
    // A host error ends the run as a failure, and control falls through so that the monitor is
    // still closed below.
    HANDLER
    result = false;
  END_HANDLER
  if (begun && monitor->endOperation) monitor->endOperation(data);
  return result;
}

CDividePagesSettings& GetDividePagesSettings() { return GetRemembered<CDividePagesSettings>(); }
