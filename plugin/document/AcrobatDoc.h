// The wrapper of one host document: ownership, permissions, messages,
// progress, file facts, saving, document information, catalog entries and
// form fields.
#pragma once

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

typedef void (*AcrobatDocMessageProc)(const CStringW& message, intptr_t userData);

class CAcrobatDoc;
class CAcrobatPage;
class CBookmarkPageRanges;
class CGroupOfPageRanges;
class CRangeOfPages;
class CExternalReference;
class CPageSelection;
struct WatermarkParams;

// A page set: 0-based page numbers as keys; extraction stores each copied
// page's new position as its value.
typedef CMap<int, int, int, int> CPageSet;

// One page's size as GetPageSizes lists it: the crop box in the host's
// rectangle order (all four 0x80000000 when it could not be read), the
// rotation in degrees and a reserved value (0). Pages that cannot be
// acquired stay all zero.
struct CPageSizeInfo {
  ASFixedRect m_cropBox{0, 0, 0, 0};
  int m_rotation = 0;
  int m_reserved = 0;
};

// Document information to set on an output.
class CDocumentProperties {
 public:
  CDocumentProperties() = default;
  void Clear();
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  CStringW m_title, m_author, m_subject, m_keywords;
};

// One terminal form field.
class CFormField {
 public:
  CFormField();
  CFormField(const CFormField& other) = default;
  CFormField& operator=(const CFormField& other) = default;
  ~CFormField() = default;
  void Reset();
  bool LoadFromField(AFPDField field);
  bool SetName(const CStringA& name);
  int GetSecondFlags() const;

  bool m_terminal;
  bool m_valid;
  bool m_annotFlag;
  CStringA m_name;
  ASAtom m_type;
  CStringW m_value;
  CStringA m_defaultValue;
  CStringA m_tooltip;
  CStringA m_mappingName;
  int m_flags;
  int m_secondFlags;
  int m_maxLength;
  AFPDField m_field;
};

class CAcrobatDoc {
 public:
  explicit CAcrobatDoc(PDDoc doc, bool keepOpen = false);
  explicit CAcrobatDoc(bool attachActive = false);
  virtual ~CAcrobatDoc();
  CAcrobatDoc(const CAcrobatDoc&) = delete;
  CAcrobatDoc& operator=(const CAcrobatDoc&) = delete;

  void InitMembers();
  void Close();
  bool Attach(PDDoc doc, bool keepOpen);
  bool Open(const CStringW& path);
  bool OpenDocument(const CStringW& path) { return Open(path); }
  // The document at the path is to be opened next on this thread: the host
  // opens and reads it meanwhile where it can, and the next Open of the
  // path takes it from there. Changes nothing else.
  static void OpenAhead(const CStringW& path);
  // Why the last Open failed: the host's error code (0 when it succeeded or
  // the file does not exist), and whether the open document was damaged and
  // has been repaired.
  ASErrorCode LastOpenError() const { return m_openError; }
  bool WasRepaired() const;
  bool CreateNew();
  void FinishCreatedDoc();
  void SetNeedsSave();
  PDDoc GetPDDoc() const { return m_doc; }
  bool IsOwned() const { return m_owned; }

  // Permissions: 0 granted, -1 without document.
  int RequestDocPermission(int operation);
  int RequestPagePermission(int operation);
  int RequestFormPermission(int operation);
  bool IsPageCopyAllowed();

  // Messages.
  void AppendLogLine(const CStringW& text);
  // The problems logged so far, oldest first.
  const CStringArrayW& GetMessageLog() const { return m_log; }
  void ClearMessageLog() { m_log.RemoveAll(); }
  void LogMessage(const CStringW& text);
  void ReportStatus(const CStringW& text);
  // Narrow text would be converted unseen on its way in: it is refused.
  template <class Narrow>
  requires std::is_convertible_v<const Narrow&, const char*> || std::is_same_v<Narrow, CStringA>
  void LogMessage(const Narrow&) = delete;
  template <class Narrow>
  requires std::is_convertible_v<const Narrow&, const char*> || std::is_same_v<Narrow, CStringA>
  void ReportStatus(const Narrow&) = delete;
  void SendToMessageCallback(const CStringW& text);

  // Progress.
  ProgressMonitor GetProgressMonitor();
  void UpdateProgress(int value);

  // Facts.
  int GetPageCount();
  // Acquires the 0-based page into the wrapper (which releases it).
  bool GetPage(CAcrobatPage& page, int pageNumber);
  CosDoc GetCosDoc();
  CosObj GetCatalog();
  int GetDocFlags();
  bool GetDocumentID(CStringW& id);
  bool GetPDFVersion(ASInt16& major, ASInt16& minor);
  long long GetFileSize();
  bool GetFilePathA(CStringA& path);
  bool GetFilePath(CStringW& path);
  bool GetFileNameA(CStringA& name, bool withExtension);
  bool GetFileName(CStringW& name, bool withExtension);
  bool GetTargetOrFilePath(CStringW& path);

  // Saving. Every save writes the whole document with the wrapper's save
  // flags (PDSaveFull | PDSaveLinearized | PDSaveCollectGarbage unless a
  // caller changes them), makes the target's folder first and goes through
  // a temporary file for a target longer than the host accepts. The other
  // entry points are Save with fixed options.
  struct SaveOptions {
    // Failures are written to the message log and the message callback.
    bool logFailures = false;
    // The host's save-with-parameters call, which carries a PDF version and
    // the second flags word; otherwise its plain save.
    bool withParameters = true;
    // The second flags word asks the host to optimise the output.
    bool optimise = false;
    // The PDF version written in the header; a major of 0 keeps the
    // document's own.
    ASInt16 majorVersion = 0;
    ASInt16 minorVersion = 0;
    // A save refused because another run placed a file under the name
    // first (the caller names the output again) is not logged.
    bool quietWhenNameTaken = false;
  };
  bool Save(const CStringW& target, const SaveOptions& options);
  // Logged, through the host's plain save.
  bool SaveAs(const CStringW& target) { return Save(target, {.logFailures = true, .withParameters = false}); }
  // Silent, through the save with parameters.
  bool SaveToPath(const CStringW& target, bool optimise) { return Save(target, {.optimise = optimise}); }
  // Silent, with the given PDF version in the header (a major of 0 is
  // written as 1: a version is always written as asked).
  bool SaveAsVersion(const CStringW& target, ASUns16 major, ASUns16 minor);
  void AddSaveFlags(PDSaveFlags flags) { m_saveFlags = static_cast<ASUns16>(m_saveFlags | flags); }
  void SetSaveFlags(PDSaveFlags flags) { m_saveFlags = static_cast<ASUns16>(flags); }
  // To a host path the caller has, on the default file system, silent.
  bool SaveToHostPath(ASPathName path);

  // Information, catalog, labels, forms.
  bool GetInfoText(const CStringA& key, CStringW& value);
  // Narrow values are UTF-8, or bytes already marked as UTF-16BE.
  bool SetInfoString(const CStringA& key, const CStringA& value);
  bool SetInfoText(const CStringA& key, const CStringW& value);
  void SetDocumentProperties(const CDocumentProperties& properties);
  bool CopyInfoAndCatalogFrom(CAcrobatDoc& source);
  bool GetPageLabel(int page, CStringW& label);
  bool ExecuteJavaScript(const char* script);
  bool GetPageBatesNumber(int pageNumber, CStringW& text);
  // Embeds the file in the "EmbeddedFiles" name tree; an empty description
  // (or none) writes no "Desc", an empty map no "CI".
  bool AttachFile(const CStringW& path, const CStringW& description = CStringW());
  bool AttachFileWithProperties(const CStringW& path, const CStringW* description,
                                const CMapStringToStringW& properties);
  bool GetFormFields(CArray<CFormField, const CFormField&>& fields);

  // Pages: made, inserted, replaced, moved; their sizes and area text.
  // Page numbers from 0; an "after" page of -1 means before the first page,
  // -2 after the last.
  bool CreatePage(CAcrobatPage& page, int afterPage, const ASFixedRect& mediaBox);
  bool InsertBlankPage(int afterPage);
  bool InsertPages(CAcrobatDoc& source, int afterPage, int sourceStart, int count);
  bool InsertPagesWithFlags(CAcrobatDoc& source, int afterPage, int sourceStart, int count, ASUns16 insertFlags);
  // The listed source pages in one copy: what they share is copied once and
  // links between them lead to their copies. A cancel keeps what was copied.
  bool InsertPageList(CAcrobatDoc& source, int afterPage, const std::vector<ASInt32>& pages,
                      CancelProc cancel = nullptr, void* cancelData = nullptr);
  bool InsertPagesFromFile(const CStringW& path, int afterPage, int sourceStart, int count);
  bool ReplacePages(CAcrobatDoc& source, int firstPage, int sourceStart, int count);
  bool ReplacePagesFromFile(const CStringW& path, int firstPage, int sourceStart, int count);
  bool MovePage(int afterPage, int page);
  bool GetPageSizes(CArray<CPageSizeInfo, const CPageSizeInfo&>& sizes);
  // Copies of pages with their content, annotations, rotation, transition
  // and display duration; a page cut into parts (division type 0 the given
  // rectangles on the page as displayed, origin at its lower left; 1
  // halves, 2 quarters), the page keeping the first part; a page of text
  // lines after the last page; a text centred on one page or every page
  // (colour mode 0 gray, 1 to 3 one RGB channel at 0.9).
  bool DuplicatePage(int afterPage, int sourcePage);
  bool DuplicatePages(int copies, bool inPlace, int firstPage, int lastPage);
  bool DividePage(int pageNumber, int afterPage, const CArray<ASFixedRect, const ASFixedRect&>& rects,
                  int divisionType);
  bool AppendPageWithText(const CStringArray& lines, const ASFixedRect& mediaBox, ASFixed unused, ASFixed y);
  bool AddTextStamp(bool allPages, int pageNumber, const CStringW& text, int fontSize, int rotation, int colorMode,
                    float opacity, bool behind);

  // Bookmarks: the outline, where a bookmark leads, bookmarks added, turned
  // into page ranges, carried into other documents and repaired.
  bool GetBookmarkRoot(PDBookmark& root);
  bool HasBookmarks();
  bool CountBookmarks(int& count);
  bool GetBookmarkTargetPage(PDBookmark bookmark, int& page);
  bool AddBookmark(int page, const CStringW& title, int index);
  bool GetBookmarkPageRanges(int levelA, int levelB, CArray<CGroupOfPageRanges, const CGroupOfPageRanges&>& outputs,
                             bool nestedNames);
  bool GetBookmarkRangesByLevel(CBookmarkPageRanges& ranges, int levelA, int levelB);
  bool IsBookmarkInPageRanges(PDBookmark bookmark, const CArray<CRangeOfPages, const CRangeOfPages&>& ranges,
                              bool searchChildren);
  bool CopyBookmarksForPages(CAcrobatDoc& dest, const CMap<int, int, int, int>& pageMap, PDBookmark destParent,
                             PDBookmark sourceParent);
  // Bookmarks that lead nowhere; with remoteToo also those that open
  // another file.
  bool RemoveBrokenBookmarks(bool remoteToo = false);

  // Deleting, extracting and copying pages.
  bool DeletePages(int firstPage, int lastPage);
  bool DeletePagesWithStub(const CDWordArray& pages, bool withProgress, bool leaveStub, const CStringW* stubText);
  bool DeletePagesInSet(const CPageSet& set, bool withProgress);
  bool ExtractPageList(CAcrobatDoc& target, CDWordArray& pages, bool sort, bool allowDuplicates, bool withProgress);
  bool ExtractPageSet(CAcrobatDoc& target, CPageSet& set, bool withProgress);
  bool ExtractBookmarkedPages(CAcrobatDoc& target, bool onlyListed, const CStringArrayW& titles);
  bool CopySelectedPagesTo(CAcrobatDoc& target, const CPageSet& set, void* progress);
  // `copied`, when given, is told the pages copied, in their order in the
  // target.
  bool CopyRangeToDocument(CAcrobatDoc& target, int start, int count, unsigned flags, void* progress,
                           std::vector<int>* copied = nullptr);
  // The host's watermark command on this document; false when it refused
  // (status 4) or without document.
  bool ApplyWatermarkCommand(WatermarkParams& params);

  // Page references.
  bool ResolvePageAnchor(const CStringW& anchor, int& page);
  bool FindNamedDestPage(const CStringW& name, int& page);
  bool FindBookmarkPage(const CStringW& title, int& page);
  bool FindPageByLabel(const CStringW& label, int& page);

  // Links to other files.
  bool CollectLinkAnnotations(CArray<CExternalReference, const CExternalReference&>& references);
  bool RemoveLinkAndAttachmentAnnots();

  // Links rewritten for splits.
  bool ConvertLinksToNamedDests(const CPageSelection& selection, int& seen, int& converted, int& alreadyNamed);
  bool UpdateLinksAfterSplit(CAcrobatDoc& output, int outputIndex,
                             const CArray<CGroupOfPageRanges, const CGroupOfPageRanges&>& outputs);
  void RewriteLinkAfterSplit(CAcrobatDoc& output, int page, PDAnnot annot, int outputIndex,
                             const CArray<CGroupOfPageRanges, const CGroupOfPageRanges&>& outputs);
  void GatherLinkNamesByPage();
  void AddLinkNamesToSplitOutput(CAcrobatDoc& output, const CGroupOfPageRanges& group);
  bool SetLinkGoTo(PDAnnot annot, int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom);
  bool SetLinkGoToNamed(PDAnnot annot, const CStringW& name, int page, ASAtom fit, const ASFixedRect& rect,
                        ASFixed zoom);
  bool SetLinkGoToRFromDest(const CStringW& file, PDAnnot annot, PDViewDestination dest, int page);
  bool SetLinkGoToRToPage(const CStringW& file, PDAnnot annot, int page, ASAtom fit, const ASFixedRect& rect,
                          ASFixed zoom);
  bool SetLinkGoToRNamed(const CStringW& filePath, PDAnnot annot, const CStringW& name);
  bool SetLinkGoToRNamedRelative(const CStringW& file, PDAnnot annot, const CStringW& name);

  // Export through the host's from-PDF converters: the one with the unique
  // id, or (id null or empty) the first that claims the output's extension.
  bool ExportByExtension(const CStringW& outputPath, const char* uniqueId);
  bool ExportWithConverter(const CStringW& outputPath, const char* uniqueId);

  // What the callers set: the path a document being built will be saved
  // to, where messages and progress go, and whether the document stays
  // open when the wrapper goes.
  void SetTargetPath(const CStringW& path) { m_targetPath = path; }
  const CStringW& GetTargetPath() const { return m_targetPath; }
  void SetMessageCallback(AcrobatDocMessageProc proc, intptr_t userData) {
    m_messageProc = proc;
    m_messageUserData = userData;
  }
  bool HasMessageCallback() const { return m_messageProc != nullptr; }
  // A monitor of the caller's own; without one GetProgressMonitor asks the
  // host for its document monitor and keeps that one's client data.
  void SetProgressMonitor(ProgressMonitor monitor, void* clientData) {
    m_progressMonitor = monitor;
    m_progressClientData = clientData;
  }
  bool HasOwnProgressMonitor() const { return m_progressMonitor != nullptr; }
  void* GetProgressClientData() const { return m_progressClientData; }
  void SetKeepOpen(bool keepOpen) { m_keepOpen = keepOpen; }
  bool KeepsOpen() const { return m_keepOpen; }

 private:
  bool ReadInfoBytes(const CStringA& key, std::string& bytes);
  bool SetInfoBytes(const CStringA& key, const std::string& bytes);
  // Writes the document to the host path, making its folder only when the
  // save finds it missing.
  void WriteTo(ASPathName hostPath, ASFileSys fileSys, const SaveOptions& options);

  PDDoc m_doc = nullptr;
  bool m_owned = false;
  bool m_keepOpen = false;
  ASUns16 m_saveFlags = PDSaveFull | PDSaveLinearized | PDSaveCollectGarbage;
  ASErrorCode m_openError = 0;
  CStringW m_targetPath;
  AcrobatDocMessageProc m_messageProc = nullptr;
  intptr_t m_messageUserData = 0;
  ProgressMonitor m_progressMonitor = nullptr;
  void* m_progressClientData = nullptr;
  CStringArrayW m_log;

  // The named destinations this document's links use, by the page they lead
  // to, gathered once for a split so that each output can hold the names
  // that links in the other outputs open it by.
  struct LinkName {
    CStringW name;
    ASAtom fit;
    ASFixedRect rect;
    ASFixed zoom;
  };
  std::shared_ptr<std::unordered_multimap<int, LinkName>> m_linkNamesByPage;
};

// The document of the host's active document window, or none.
PDDoc GetActivePDDoc();
// Shows the 0-based page, whole, in the host's front document through a
// document script.
bool GoToPageByJavaScript(int page);

// The text drawn centred on the 0-based page in 12-point type: ASCII
// through the text stamp, other Latin-1 text through the host's watermark
// command; text beyond that is logged as not drawn.
void StampStubText(CAcrobatDoc& doc, int page, const CStringW& text);

// Inserts all pages of the file into the target after the given page.
bool InsertFileIntoDocument(CAcrobatDoc& target, const CStringW& path, int afterPage, int unused);
// True when the file opens and the host grants changing the document (false
// also for a file that cannot be opened).
bool IsDocumentModifiable(const CStringW& path);
bool CopyCatalogEntry(CAcrobatDoc& target, CAcrobatDoc& source, const char* key);
bool NameTreeHasEntry(PDNameTree tree, const char* key);
bool CollectFormFields(CosObj fields, CArray<CFormField, const CFormField&>& out);
CosObj GetFieldParentDict(AFPDField field);
CosObj GetInheritedFieldEntry(AFPDField field, ASAtom key);
bool CosNameOrStringToTextA(CosObj obj, CStringA& text);
// Half the diagonal of the text's box at the font size, turned by the angle
// (radians), in whole points: what centring a turned text subtracts from
// the centre.
void MeasureStampTextOffset(const CStringA& text, PDEFont font, int fontSize, double angle,
                            const PDEGraphicState& state, int& x, int& y);
