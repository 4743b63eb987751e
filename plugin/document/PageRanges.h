// Page ranges and output documents: one run of source pages with its step,
// order, watermark, subtitle and optional text query (CRangeOfPages), and
// one output document as an ordered list of such runs with its file name,
// title and properties (CGroupOfPageRanges), with the mapping between
// source pages and positions in output documents and their cabinet forms.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "document/TextQuery.h"
#include "mfc/Collections.h"

enum {
  kRangeOddPages = 0x01,
  kRangeEvenPages = 0x02,
  kRangeAllPages = 0x03,
  kRangeReverse = 0x04,
  kRangeWatermark = 0x08,
  kRangeFromLast = 0x10
};

class CRangeOfPages {
 public:
  CRangeOfPages();
  void Copy(const CRangeOfPages& other) { *this = other; }

  void SetWatermarkDefaults();
  void Reset();
  // Fills FirstPage, LastPage, NumActualPages and Step. For a range
  // counted from the last page, FirstPage is the backward position of its
  // lowest page (StartPage), LastPage that of its highest, and the pages
  // themselves are found with the document's page count.
  void Calculate();
  // Position of the source page within the range; -1 when outside.
  int GetOutputIndex(int page, int pageCount) const;
  // Source page at the position within the range; -1 when outside.
  int GetSourcePage(int index, int pageCount) const;
  // The number of pages the range yields from a document of pageCount
  // pages (NumActualPages when the count is not known, below 1), as the
  // document copy writes them: pages beyond the last are never written.
  int GetPageCount(int pageCount) const;
  // True when the two ranges share a page (computed bounds, inclusive).
  bool Overlaps(const CRangeOfPages& other) const;

  CStringW GetDescription() const;
  CStringW GetDescriptionCopy() const { return GetDescription(); }

  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);

  int StartPage = 0;
  int NumPages = 0;
  unsigned int Options = 0;
  CStringW Watermark;
  int TransparencyLevel = 50;
  bool WatermarkBehindText = true;
  int WatermarkFontSize = 45;
  CStringW SubTitle;
  CPageRangeQuery Query;
  bool PadToEvenNumberOfPages = false;
  int FirstPage = 0;
  int LastPage = 0;
  int NumActualPages = 0;
  int Step = 0;

 private:
  // The first and last page taken from a document of pageCount pages and
  // the step between them; false when the range takes none.
  bool GetBounds(int pageCount, int& first, int& last, int& step) const;
};

typedef CArray<CRangeOfPages, const CRangeOfPages&> CRangeOfPagesList;

class CGroupOfPageRanges {
 public:
  // More ranges than this in one cabinet are refused.
  static constexpr int kMaxRanges = 10000;

  void Clear();
  void Copy(const CGroupOfPageRanges& other);
  bool RemoveRange(int index);
  int GetFirstPage() const;
  int GetLastPage() const;
  // The pages the ranges yield (each range's NumActualPages), so that an
  // odd- or even-pages range counts the pages it takes.
  int GetPageCount() const;
  CStringW GetRangeName() const;
  int GetOutputPageIndex(int page, int pageCount) const;
  int GetSourcePage(int index, int pageCount) const;
  void MergeAdjacentRanges();
  // Leaves the pages of `excluded` out of the ranges, in a document of
  // pageCount pages: a range that holds excluded pages keeps the rest, as
  // ranges of its own; one left with none goes.
  bool RemoveExcludedPages(const CRangeOfPagesList& excluded, int pageCount);

  bool GetProperty(LPCSTR key, CStringA& value) const;
  void SetProperty(LPCSTR key, LPCSTR value);
  bool GetPropTitle(CStringA& v) const { return GetProperty("docprops:title", v); }
  void SetPropTitle(LPCSTR v) { SetProperty("docprops:title", v); }
  bool GetPropAuthor(CStringA& v) const { return GetProperty("docprops:author", v); }
  void SetPropAuthor(LPCSTR v) { SetProperty("docprops:author", v); }
  bool GetPropSubject(CStringA& v) const { return GetProperty("docprops:subject", v); }
  void SetPropSubject(LPCSTR v) { SetProperty("docprops:subject", v); }
  bool GetPropKeywords(CStringA& v) const { return GetProperty("docprops:keywords", v); }
  void SetPropKeywords(LPCSTR v) { SetProperty("docprops:keywords", v); }
  bool IsCopyPropsEnabled() const { return IsFlagSet("docprops:copy"); }
  bool IsOverwritePropsEnabled() const { return IsFlagSet("docprops:overwrite"); }
  void SetOverwriteProps(bool on) { SetFlag("docprops:overwrite", on); }
  bool GetEmailTo(CStringA& v) const { return GetProperty("email:to", v); }
  void SetEmailTo(LPCSTR v) { SetProperty("email:to", v); }
  bool GetEmailCc(CStringA& v) const { return GetProperty("email:cc", v); }
  void SetEmailCc(LPCSTR v) { SetProperty("email:cc", v); }
  bool GetEmailBcc(CStringA& v) const { return GetProperty("email:bcc", v); }
  void SetEmailBcc(LPCSTR v) { SetProperty("email:bcc", v); }
  bool GetEmailSubject(CStringA& v) const { return GetProperty("email:subject", v); }
  void SetEmailSubject(LPCSTR v) { SetProperty("email:subject", v); }
  bool GetEmailBody(CStringA& v) const { return GetProperty("email:body", v); }
  void SetEmailBody(LPCSTR v) { SetProperty("email:body", v); }
  bool IsEmailEnabled() const { return IsFlagSet("email:enable"); }
  void SetEmailEnabled(bool on) { SetFlag("email:enable", on); }
  bool IsEmailDialogEnabled() const { return IsFlagSet("email:gui"); }
  void SetEmailDialog(bool on) { SetFlag("email:gui", on); }

  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  bool SaveToSubCab(ASCab parent, LPCSTR key) const;
  void LoadFromSubCab(ASConstCab parent, LPCSTR key);

  CRangeOfPagesList Ranges;
  CStringW FilenameW;
  // FilenameW was typed or chosen in the document's name field in this
  // session, so a path there is honoured. Names from import files and
  // profiles are names: the flag is never stored.
  bool FilenameTypedInDialog = false;
  CStringW TitleW;
  CMapStringToString Properties;

 private:
  bool IsFlagSet(LPCSTR key) const;
  void SetFlag(LPCSTR key, bool on) { SetProperty(key, on ? "yes" : "no"); }
};

typedef CArray<CGroupOfPageRanges, const CGroupOfPageRanges&> CGroupOfPageRangesArray;

void AddPageRange(CRangeOfPagesList& ranges, int start, int count, unsigned options);
// Sorted by first page, then last page; of ranges sharing a first page only
// the one with the largest last page stays.
void SortPageRangesUnique(CRangeOfPagesList& ranges);
bool FindOutputDocumentForPage(const CGroupOfPageRangesArray& groups, int page, int pageCount, int& position,
                               int& group);
