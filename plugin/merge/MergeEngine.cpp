// The merge engine. Each input is opened once, its selected pages copied
// in one job (what they share is copied once), and its bookmark added as
// the last child of its parent; so the work grows with the pages merged.
#include "merge/MergeEngine.h"
#include "merge/MergePageOrder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/SystemUtils.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"
#include "document/Conversion.h"
#include "document/Geometry.h"
#include "document/LinkRewrite.h"
#include "document/PageSelection.h"
#include "merge/BookmarkTransfer.h"
#include "merge/FormFlattening.h"

namespace {

CStringW Formatted(const char16_t* format, const CStringW& path) {
  CStringW text;
  text.Format(format, path.GetString());
  return text;
}

// A cancel leaves the run through its frame. One error registration
// serves every cancel of the process.
[[noreturn]] void RaiseCancelled() {
  ASRaise(UserCancelError());
  throw;  // not reached: ASRaise throws
}

// The root, then `levels` times its last child while there is one.
PDBookmark DescendAlongLastChildren(PDBookmark root, int levels) {
  PDBookmark current = root;
  for (int level = 0; level < levels && PDBookmarkHasChildren(current); ++level) {
    PDBookmark child = PDBookmarkGetLastChild(current);
    if (!PDBookmarkIsValid(child)) break;
    current = child;
  }
  return current;
}

// The destination of an input's bookmark: its first page shown as the fit
// type asks.
bool MakeInputGoTo(CAcrobatDoc& output, int page, int fitType, CAcrobatAction& action) {
  CAcrobatPage target;
  if (!output.GetPage(target, page)) return false;
  ASFixedRect box{};
  target.GetRotatedCropBox(box);
  const char* fit = "XYZ";
  ASFixed zoom = 0;
  switch (fitType) {
    case 1: fit = "Fit"; break;
    case 2: fit = "FitH"; break;
    case 3: fit = "FitBH"; break;
    case 4: zoom = fixedOne; break;
    default: break;
  }
  return action.CreateGoTo(output.GetPDDoc(), page, ASAtomFromString(fit), box, zoom);
}

// The input's own bookmark, titled by the entry and leading to the input's
// first page in the output (under its sub-folder bookmarks when folders are
// shown as a hierarchy); returns the parent for its transferred bookmarks.
PDBookmark AddInputBookmark(CAcrobatDoc& output, const CCombineEntry& entry, int firstPage, int fitType) {
  PDBookmark root;
  output.GetBookmarkRoot(root);
  PDBookmark parent = DescendAlongLastChildren(root, entry.Indent);
  if (entry.BookmarkTitle.IsEmpty()) return parent;
  CAcrobatAction action;
  if (!MakeInputGoTo(output, firstPage, fitType, action)) return parent;
  PDBookmark made;
  if (!entry.HierarchicalFolderBookmarks || entry.SourceFolder.IsEmpty()) {
    if (entry.UseLastBookmarkParent && PDBookmarkHasChildren(parent)) parent = PDBookmarkGetLastChild(parent);
    if (!InsertChildBookmark(parent, "", made, false)) return parent;
    SetBookmarkTitle(made, entry.BookmarkTitle);
    SetBookmarkAction(made, action.m_action);
  } else {
    // The sub-folders below the scanned folder, each a level, then the title.
    CStringW folder = GetFolderPath(entry.InputDocument);
    CStringW base = entry.SourceFolder;
    AddTrailingSlash(base);
    CStringW relative;
    if (folder.GetLength() > base.GetLength()) relative = folder.Mid(base.GetLength());
    relative.Replace(u'/', u'\\');
    CStringW path = relative + entry.BookmarkTitle;
    PDAction pd = action.m_action;
    if (entry.PointFolderBookmarkToFirstFile) made = FindOrAddBookmarkPath(parent, path, SetBookmarkActionProc, &pd);
    else made = FindOrAddBookmarkPathIndexed(parent, path, SetLastBookmarkActionProc, &pd);
    if (!PDBookmarkIsValid(made)) return parent;
  }
  PDBookmarkSetOpen(made, false);
  return made;
}

// What the caller asked of one merge.
struct MergeOptions {
  MergeMode mode;
  int insertAt;
  bool padToEven;
  bool duplicatePages;
  int fitType;
  bool flattenForms;
  bool renameFormFields;

  bool Interleaves() const { return mode == MergeMode::Interleave; }
  // Shorter inputs repeat their pages until they give as many groups as
  // the longest.
  bool Repeats() const { return Interleaves() && duplicatePages; }
};

// The host progress monitor of a merge: the output's own, which its owner
// ends, or one the merge takes from the host and ends itself.
class MergeProgress {
 public:
  explicit MergeProgress(CAcrobatDoc& output)
      : outputHadMonitor_(output.HasOwnProgressMonitor()),
        monitor_(output.GetProgressMonitor()),
        data_(output.GetProgressClientData()) {}

  ProgressMonitor Monitor() const { return monitor_; }
  void Begin(int count) {
    if (!monitor_) return;
    if (monitor_->beginOperation) monitor_->beginOperation(data_);
    if (monitor_->setDuration) monitor_->setDuration(count, data_);
    SetText("Merging documents...");
  }
  void SetText(const char* text) {
    if (!monitor_ || !monitor_->setText) return;
    HostTextOwner t(ASTextFromScriptText(text, kASRomanScript));
    monitor_->setText(t.get(), data_);
  }
  void SetValue(int value) {
    if (monitor_ && monitor_->setCurrValue) monitor_->setCurrValue(value, data_);
  }
  void End() {
    if (monitor_ && !outputHadMonitor_ && monitor_->endOperation) monitor_->endOperation(data_);
  }

 private:
  bool outputHadMonitor_;
  ProgressMonitor monitor_;
  void* data_;
};

// The host's cancel question, asked before each input is merged.
struct HostCancel {
  void* data = nullptr;
  CancelProc proc = AVAppGetCancelProc(&data);

  // Leaves the merge through its frame when the user asked to stop.
  void StopWhenAsked(CAcrobatDoc& output) const {
    if (!proc || !proc(data)) return;
    output.LogMessage(u"Processing canceled by the user");
    output.SendToMessageCallback(u"---------------------Processing canceled by the user-------------------------");
    RaiseCancelled();
  }
};

// A letter-size cover page at the insertion point with the entry's text
// (and barcode); the insertion point then stands on it.
void AddCoverPage(CAcrobatDoc& output, CCombineEntry& entry, int& P) {
  ASFixedRect letter{};
  GetPaperSizeRect(6, letter);
  CAcrobatPage cover;
  if (!output.CreatePage(cover, P, letter)) return;
  cover.Release();
  ++P;
  output.AddTextStamp(false, P, entry.CoverPageText, 12, 0, 0, 1.0f, false);
  CAcrobatPage drawn;
  if (entry.AddBarcode && output.GetPage(drawn, P)) entry.Barcode.Draw(drawn);
}

// The input's form fields flattened, or renamed apart from the other
// inputs' so that merged fields do not share their values.
void PrepareFormFields(CAcrobatDoc& output, CAcrobatDoc& input, int index, const MergeOptions& options) {
  if (options.flattenForms) {
    FlattenFormFields(input);
  } else if (options.renameFormFields) {
    output.SendToMessageCallback(u"Renaming form fields...");
    CStringW prefix;
    prefix.Format(u"doc%d_", index);
    PrefixFormFieldNames(input, prefix, u"");
  }
}

// The entry's pages inserted after page P, their links led to the output's
// pages (offset O from the input's); false, logged, when they could not be.
bool InsertInputPages(CAcrobatDoc& output, CAcrobatDoc& input, const CCombineEntry& entry, int P, int O) {
  const int F = entry.StartPage;
  if (!output.InsertPages(input, P, F, entry.LastPage - F + 1)) {
    output.LogMessage(Formatted(u"Cannot insert pages from %s", entry.InputDocument));
    return false;
  }
  CPageSelection range;
  range.PageSelection = 2;
  range.FirstPage = F;
  range.LastPage = entry.LastPage;
  UpdateMergedLinks(output, input, range, O);
  return true;
}

// The page filters on the N pages inserted after page P, counted from the
// input's pages: the output pages they drop, ascending, and the first they
// keep (-1 when none).
struct FilteredBlock {
  std::vector<int> dropped;
  int firstKept = -1;
};

FilteredBlock FilterBlock(const CCombineEntry& entry, int P, int N) {
  FilteredBlock block;
  for (int k = 0; k < N; ++k) {
    if (entry.DropsPage(entry.StartPage + k)) block.dropped.push_back(P + 1 + k);
    else if (block.firstKept < 0) block.firstKept = P + 1 + k;
  }
  return block;
}

// The input's bookmark leads to its first page the filters keep; with no
// page kept it is left out, as a bookmark to a dropped page leads nowhere.
// The input's own bookmarks go below it when the entry asks.
void AddBlockBookmarks(CAcrobatDoc& output, CAcrobatDoc& input, const CCombineEntry& entry, int firstKept, int P, int O,
                       int fitType) {
  PDBookmark parent;
  if (firstKept >= 0) {
    parent = AddInputBookmark(output, entry, firstKept, fitType);
  } else {
    CCombineEntry untitled = entry;
    untitled.BookmarkTitle.Empty();
    parent = AddInputBookmark(output, untitled, P + 1, fitType);
  }
  if (entry.TransferBookmarks && input.HasBookmarks()) {
    output.SendToMessageCallback(u"Transfering bookmarks...");
    TransferBookmarksFrom(output, input, parent, O, entry);
    PDBookmarkSetOpen(parent, false);
  }
}

// A blank page the size of the input's last page after the output's last
// page; answers the pages added.
int AddPaddingPage(CAcrobatDoc& output, CAcrobatDoc& input, const CCombineEntry& entry) {
  CAcrobatPage last;
  ASFixedRect media{};
  if (!input.GetPage(last, entry.LastPage) || !last.GetMediaBox(media)) return 0;
  CAcrobatPage blank;
  return output.CreatePage(blank, output.GetPageCount() - 1, media) ? 1 : 0;
}

// Inserts the input's pages and finishes its block; answers the pages the
// block holds (0 when the input gave none, -1 when its pages could not be
// inserted, which the log says). A cover page moves P past itself. Host
// errors leave through the caller's frame for this input.
int MergeOneInput(CAcrobatDoc& output, CAcrobatDoc& input, CCombineEntry& entry, int index, int& P,
                  const MergeOptions& options) {
  if (entry.InsertCoverPage) AddCoverPage(output, entry, P);
  const int O = P - entry.StartPage + 1;
  PrepareFormFields(output, input, index, options);
  if (!InsertInputPages(output, input, entry, P, O)) return -1;

  int N = entry.LastPage - entry.StartPage + 1;
  const FilteredBlock block = FilterBlock(entry, P, N);
  AddBlockBookmarks(output, input, entry, block.firstKept, P, O, options.fitType);
  for (auto it = block.dropped.rbegin(); it != block.dropped.rend(); ++it) output.DeletePages(*it, *it);
  N -= static_cast<int>(block.dropped.size());
  if (N < 1) return 0;

  if (entry.ReversePageOrder) ReversePageRange(output, P + 1, P + N);
  if (options.padToEven && N % 2 != 0) N += AddPaddingPage(output, input, entry);
  return N;
}

// Repeats the N pages of the block after page P until it gives as many
// groups as the longest input; answers the pages added. In 64 bits and
// bounded: the cycles of the longest input times this input's group can be
// more than any page count should be.
int RepeatBlockPages(CAcrobatDoc& output, const CCombineEntry& entry, int P, int N, int largestCycles) {
  int64_t want = static_cast<int64_t>(largestCycles) * entry.NumPagesPerInsert - N;
  int64_t D = std::clamp<int64_t>(want, 0, kMaxRepeatedPages);
  if (D < want)
    output.LogMessage(Formatted(u"Too many repeated pages; the repetition is cut for %s", entry.InputDocument));
  for (int64_t k = 0; k < D; ++k) output.DuplicatePage(output.GetPageCount() - 1, P + 1 + static_cast<int>(k % N));
  return static_cast<int>(D);
}

// The state of one merge as it goes through the inputs.
struct MergeState {
  CAcrobatDoc& output;
  CCombineEntryArray& inputs;
  const MergeOptions& options;
  MergeProgress& progress;
  const HostCancel& cancel;
  int largestCycles = 0;
  // The page after which the next input's pages go.
  int P = 0;
  // Inputs that gave a block of pages, in order: only they take part in
  // the arrangement of an interleave.
  std::vector<int> blocks;
};

// The host error that ended an input, logged unless the log ends with it
// already.
void LogInputError(CAcrobatDoc& output) {
  CStringW text;
  GetHostExceptionText(text);
  const CStringArrayW& log = output.GetMessageLog();
  if (!log.GetSize() || log[log.GetSize() - 1] != text) output.LogMessage(text);
}

// The block of input i after the run's insertion point; answers its pages
// (below 1 when it gave none). A host error is logged and ends only this
// input.
int InsertBlock(MergeState& run, CAcrobatDoc& input, int i) {
  int N = 0;
  DURING
    N = MergeOneInput(run.output, input, run.inputs[i], i, run.P, run.options);
    HANDLER
    LogInputError(run.output);
    N = 0;
  END_HANDLER
  return N;
}

// Input i merged after the run's insertion point: a heading adds its
// bookmark; an input that cannot be prepared, or that gives no pages,
// leaves at most its cover page.
void MergeInput(MergeState& run, CAcrobatDoc& input, int i) {
  CCombineEntry& entry = run.inputs[i];
  run.progress.SetValue(i);
  if (entry.IsHeading()) {
    AddHeadingBookmark(run.output, entry.BookmarkTitle, entry.Indent, -1);
    return;
  }
  int cycles = 0;
  if (!PrepareMergeEntry(run.output, input, i, run.inputs, cycles)) return;
  run.cancel.StopWhenAsked(run.output);
  if (run.output.HasMessageCallback()) {
    CStringW line;
    line.Format(u"File %d: %s", i + 1, entry.InputDocument.GetString());
    run.output.SendToMessageCallback(line);
  }
  if (!input.GetPDDoc()) return;
  int N = InsertBlock(run, input, i);
  if (N < 1) return;
  // A group never holds more than the block: a larger one from a settings
  // file would only move the whole block at once.
  if (run.options.Interleaves()) entry.NumPagesPerInsert = std::clamp(entry.NumPagesPerInsert, 1, N);
  if (run.options.Repeats()) N += RepeatBlockPages(run.output, entry, run.P, N, run.largestCycles);
  run.P += N;
  entry.StopPage = run.P;
  run.blocks.push_back(i);
}

// The blocks, appended one after the other from insertAt, arranged into
// groups taken in turn from each.
void ArrangeInterleaved(MergeState& run) {
  if (run.blocks.empty()) return;
  const CCombineEntryArray& inputs = run.inputs;
  int G = std::max(1, inputs[run.blocks[0]].NumPagesPerInsert);
  for (size_t b = 1; b < run.blocks.size(); ++b) {
    const CCombineEntry& entry = inputs[run.blocks[b]];
    run.progress.SetText("Arranging pages...");
    run.output.UpdateProgress(static_cast<int>(b) + 1);
    int group = std::max(1, entry.NumPagesPerInsert);
    InterleavePages(run.output, run.options.insertAt, G, inputs[run.blocks[b - 1]].StopPage + 1, entry.StopPage, group);
    G += group;
  }
}

// Every input merged in order, then arranged when interleaving. Host
// errors outside one input's pages, and a cancel, leave through the
// caller's frame.
void MergeAllInputs(MergeState& run) {
  const int count = static_cast<int>(run.inputs.GetSize());
  if (run.options.Repeats()) run.largestCycles = PrepareMergeEntries(run.output, run.inputs, run.progress.Monitor());
  CStringW counted;
  counted.Format(u"Merging %d documents.", count);
  run.output.SendToMessageCallback(counted);
  run.progress.SetText("Merging documents...");
  run.P = run.options.insertAt;
  CAcrobatDoc input;
  for (int i = 0; i < count; ++i) {
    // The next input is opened and read while this one is merged.
    for (int next = i + 1; next < count; ++next)
      if (!run.inputs[next].IsHeading()) {
        CAcrobatDoc::OpenAhead(run.inputs[next].InputDocument);
        break;
      }
    MergeInput(run, input, i);
  }
  if (run.options.Interleaves()) ArrangeInterleaved(run);
}

}  // namespace

int CompareUInt32(const void* a, const void* b) {
  ASUns32 x = *static_cast<const ASUns32*>(a);
  ASUns32 y = *static_cast<const ASUns32*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

bool PrepareMergeEntry(CAcrobatDoc& output, CAcrobatDoc& input, int index, CCombineEntryArray& inputs, int& cycles) {
  cycles = 0;
  CCombineEntry& entry = inputs[index];
  if (!input.OpenDocument(entry.InputDocument)) {
    entry.Failed = true;
    if (!FileExists(entry.InputDocument)) {
      entry.FailureReason = u"the file does not exist";
    } else if (input.LastOpenError()) {
      entry.FailureReason = HostErrorText(input.LastOpenError());
    }
    output.LogMessage(Formatted(u"Cannot open input file: %s", entry.InputDocument));
    return false;
  }
  if (input.RequestPagePermission(PDPermReqOprExtractPages) != 0) {
    entry.Failed = true;
    entry.FailureReason = u"its security settings do not allow page extraction";
    output.LogMessage(Formatted(u"Security settings does not allow page extraction for %s", entry.InputDocument));
    return false;
  }
  entry.TotalPages = input.GetPageCount();
  entry.CurrentPage = entry.StartPage < 0 ? 0 : entry.StartPage;
  struct Anchor {
    const CStringW& expression;
    int& page;
  };
  for (Anchor anchor :
       {Anchor{entry.StartPageExpression, entry.StartPage}, Anchor{entry.LastPageExpression, entry.LastPage}}) {
    if (anchor.expression.IsEmpty()) continue;
    int page = -1;
    if (!input.ResolvePageAnchor(anchor.expression, page)) {
      entry.Failed = true;
      entry.FailureReason.Format(u"its page reference \"%s\" names no page of it", anchor.expression.GetString());
      CStringW text;
      text.Format(u"Invalid page anchor reference in %s (%s)", entry.InputDocument.GetString(),
                  anchor.expression.GetString());
      output.LogMessage(text);
      return false;
    }
    anchor.page = std::min(page, entry.TotalPages - 1);
  }
  if (entry.LastPage < 0) entry.LastPage = entry.TotalPages - 1;
  if (entry.NumPagesPerInsert < 0) entry.NumPagesPerInsert = entry.TotalPages;
  if (entry.LastPage > entry.TotalPages - 1) entry.LastPage = entry.TotalPages - 1;
  if (entry.LastPage < entry.StartPage || entry.StartPage < 0) return false;
  int width = entry.LastPage - entry.StartPage + 1;
  if (entry.PageSubset != 0) width = std::max(1, width / 2);
  if (entry.NthPageFilter > 1) width = std::max(1, width / entry.NthPageFilter);
  cycles = width / std::max(1, entry.NumPagesPerInsert);
  return true;
}

int PrepareMergeEntries(CAcrobatDoc& output, CCombineEntryArray& inputs, ProgressMonitor monitor) {
  void* data = output.GetProgressClientData();
  if (monitor && monitor->setText) {
    HostTextOwner text(ASTextFromScriptText("Preparing documents...", kASRomanScript));
    monitor->setText(text.get(), data);
  }
  CAcrobatDoc input;
  int largest = 0;
  for (int i = 0; i < static_cast<int>(inputs.GetSize()); ++i) {
    if (monitor && monitor->setCurrValue) monitor->setCurrValue(i, data);
    if (inputs[i].IsHeading()) continue;
    int cycles = 0;
    if (PrepareMergeEntry(output, input, i, inputs, cycles)) {
      inputs[i].Cycles = cycles;
      largest = std::max(largest, cycles);
    }
  }
  return largest;
}

bool AddHeadingBookmark(CAcrobatDoc& output, const CStringW& title, int indent, int page) {
  PDBookmark root;
  if (!output.GetBookmarkRoot(root)) return false;
  PDBookmark parent = DescendAlongLastChildren(root, indent);
  PDBookmark made;
  bool ok = false;
  DURING
    if (InsertChildBookmark(parent, "", made, false)) {
      if (page >= 0 && page < output.GetPageCount()) {
        SetBookmarkGoToPage(made, page);
        SetBookmarkInheritZoom(made);
      }
      ok = SetBookmarkTitle(made, title);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool MergeDocuments(CAcrobatDoc& output, MergeMode mode, int insertAt, CCombineEntryArray& inputs, bool padToEven,
                    bool duplicatePages, int fitType, bool flattenForms, bool renameFormFields) {
  output.ClearMessageLog();
  const MergeOptions options{mode, insertAt, padToEven, duplicatePages, fitType, flattenForms, renameFormFields};
  MergeProgress progress(output);
  const HostCancel cancel;
  progress.Begin(static_cast<int>(inputs.GetSize()));
  MergeState run{output, inputs, options, progress, cancel};
  bool result = true;
  DURING
    MergeAllInputs(run);
    HANDLER
    CStringW text;
    GetHostExceptionText(text);
    output.AppendLogLine(text);
    result = false;
  END_HANDLER
  progress.End();
  return result;
}

bool AppendFileToDocument(CAcrobatDoc& output, const CStringW& path, const CStringArrayW& converterExtensions,
                          bool skipNonPdf, CStringW& message) {
  message.Empty();
  if (!output.GetPDDoc()) {
    message = u"The destination file is not open.";
    return false;
  }
  CAcrobatDoc source;
  CStringW extension = GetFileExtension(path);
  if (extension.CompareNoCase(u"pdf") != 0) {
    if (skipNonPdf) {
      message.Format(u"Conversion of the non-PDF file is skipped due to settings: %s.", path.GetString());
      return false;
    }
    if (!ConvertFileToPdfW(source, path, nullptr, converterExtensions)) {
      message.Format(u"Cannot convert %s into PDF format.", path.GetString());
      return false;
    }
  } else {
    if (!FileExists(path)) {
      message.Format(u"The file does not exist at this location: %s. ", path.GetString());
      return false;
    }
    if (!source.OpenDocument(path)) {
      message.Format(u"Error opening the file: %s. It can be corrupted or password protected.", path.GetString());
      return false;
    }
    if (source.RequestDocPermission(PDPermReqOprCopy) != 0) {
      message.Format(u"Document security settings do not allow appending this document: %s.", path.GetString());
      return false;
    }
  }
  if (!output.InsertPages(source, output.GetPageCount() - 1, 0, source.GetPageCount())) {
    message.Format(u"Error inserting pages from %s.", path.GetString());
    return false;
  }
  return true;
}
