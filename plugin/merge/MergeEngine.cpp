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
#include "document/PageSelection.h"
#include "common/SystemUtils.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"
#include "document/Conversion.h"
#include "document/Geometry.h"
#include "document/LinkRewrite.h"
#include "common/PIMain.h"
#include "merge/BookmarkTransfer.h"
#include "merge/FormFlattening.h"

namespace {

CStringA Formatted(const char* format, const CStringW& path) {
  CStringA text;
  text.Format(format, ToNarrow(path).GetString());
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
    if (entry.PointFolderBookmarkToFirstFile)
      made = FindOrAddBookmarkPath(parent, path, SetBookmarkActionProc, &pd);
    else
      made = FindOrAddBookmarkPathIndexed(parent, path, SetLastBookmarkActionProc, &pd);
    if (!PDBookmarkIsValid(made)) return parent;
  }
  PDBookmarkSetOpen(made, false);
  return made;
}

// Inserts the input's pages and finishes its block; answers the pages the
// block holds (0 when the input gave none, -1 when its pages could not be
// inserted, which the log says). Host errors leave through the caller's
// frame for this input.
int MergeOneInput(CAcrobatDoc& output, CAcrobatDoc& input, CCombineEntry& entry, int index, int& P, bool padToEven,
                  int fitType, bool flattenForms, bool renameFormFields) {
  int F = entry.StartPage;
  int N = entry.LastPage - entry.StartPage + 1;
  int O = P - F + 1;

  if (entry.InsertCoverPage) {
    ASFixedRect letter{};
    GetPaperSizeRect(6, letter);
    CAcrobatPage cover;
    if (output.CreatePage(cover, P, letter)) {
      cover.Release();
      ++P;
      O = P - F + 1;
      output.AddTextStamp(false, P, entry.CoverPageText, 12, 0, 0, 1.0f, false);
      CAcrobatPage drawn;
      if (entry.AddBarcode && output.GetPage(drawn, P)) entry.Barcode.Draw(drawn);
    }
  }

  if (flattenForms) {
    FlattenFormFields(input);
  } else if (renameFormFields) {
    output.SendToMessageCallback(u"Renaming form fields...");
    CStringA prefix;
    prefix.Format("doc%d_", index);
    PrefixFormFieldNames(input, prefix, "");
  }

  if (!output.InsertPages(input, P, F, N)) {
    output.LogMessage(Formatted("Cannot insert pages from %s", entry.InputDocument));
    return -1;
  }

  CPageSelection range;
  range.PageSelection = 2;
  range.FirstPage = F;
  range.LastPage = entry.LastPage;
  UpdateMergedLinks(output, input, range, O);

  // Page filters on the inserted block, counted from the input's pages.
  std::vector<int> doomed;
  int firstKept = -1;
  for (int k = 0; k < N; ++k) {
    if (entry.DropsPage(F + k)) doomed.push_back(P + 1 + k);
    else if (firstKept < 0) firstKept = P + 1 + k;
  }

  // The input's bookmark leads to its first page the filters keep; with no
  // page kept it is left out, as a bookmark to a dropped page leads nowhere.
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
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) output.DeletePages(*it, *it);
  N -= static_cast<int>(doomed.size());
  if (N < 1) return 0;

  if (entry.ReversePageOrder) ReversePageRange(output, P + 1, P + N);

  if (padToEven && N % 2 != 0) {
    CAcrobatPage last;
    ASFixedRect media{};
    if (input.GetPage(last, entry.LastPage) && last.GetMediaBox(media)) {
      CAcrobatPage blank;
      if (output.CreatePage(blank, output.GetPageCount() - 1, media)) ++N;
    }
  }
  return N;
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
      entry.FailureReason = ToWide(HostErrorText(input.LastOpenError()));
    }
    output.LogMessage(Formatted("Cannot open input file: %s", entry.InputDocument));
    return false;
  }
  if (input.RequestPagePermission(PDPermReqOprExtractPages) != 0) {
    entry.Failed = true;
    entry.FailureReason = u"its security settings do not allow page extraction";
    output.LogMessage(Formatted("Security settings does not allow page extraction for %s", entry.InputDocument));
    return false;
  }
  entry.TotalPages = input.GetPageCount();
  entry.CurrentPage = entry.StartPage < 0 ? 0 : entry.StartPage;
  struct Anchor {
    const CStringW& expression;
    int& page;
  };
  for (Anchor anchor : {Anchor{entry.StartPageExpression, entry.StartPage},
                        Anchor{entry.LastPageExpression, entry.LastPage}}) {
    if (anchor.expression.IsEmpty()) continue;
    int page = -1;
    if (!input.ResolvePageAnchor(ToNarrow(anchor.expression), page)) {
      entry.Failed = true;
      CStringA text;
      text.Format("Invalid page anchor reference in %s (%s)", ToNarrow(entry.InputDocument).GetString(),
                  ToNarrow(anchor.expression).GetString());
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

bool MergeDocuments(CAcrobatDoc& output, int mode, int insertAt, CCombineEntryArray& inputs, bool padToEven,
                    bool duplicatePages, int fitType, bool flattenForms, bool renameFormFields) {
  output.ClearMessageLog();
  bool ownMonitor = output.HasOwnProgressMonitor();
  ProgressMonitor monitor = output.GetProgressMonitor();
  void* monitorData = output.GetProgressClientData();
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  auto setText = [&](const char* text) {
    if (!monitor || !monitor->setText) return;
    HostTextOwner t(ASTextFromScriptText(text, kASRomanScript));
    monitor->setText(t.get(), monitorData);
  };
  int count = static_cast<int>(inputs.GetSize());
  if (monitor) {
    if (monitor->beginOperation) monitor->beginOperation(monitorData);
    if (monitor->setDuration) monitor->setDuration(count, monitorData);
    setText("Merging documents...");
  }

  bool result = true;
  // Inputs that gave a block of pages, in order: only they take part in
  // the arrangement of an interleave.
  std::vector<int> blocks;
  DURING
    int largestCycles = 0;
    if (mode == kMergeInterleave && duplicatePages) largestCycles = PrepareMergeEntries(output, inputs, monitor);
    CStringA counted;
    counted.Format("Merging %d documents.", count);
    output.SendToMessageCallback(ToWide(counted));
    setText("Merging documents...");
    int P = insertAt;
    CAcrobatDoc input;
    for (int i = 0; i < count; ++i) {
      CCombineEntry& entry = inputs[i];
      if (monitor && monitor->setCurrValue) monitor->setCurrValue(i, monitorData);
      if (entry.IsHeading()) {
        AddHeadingBookmark(output, entry.BookmarkTitle, entry.Indent, -1);
        continue;
      }
      int cycles = 0;
      if (!PrepareMergeEntry(output, input, i, inputs, cycles)) continue;
      if (cancel && cancel(cancelData)) {
        output.LogMessage("Processing canceled by the user");
        output.SendToMessageCallback(
            u"---------------------Processing canceled by the user-------------------------");
        RaiseCancelled();
      }
      if (output.HasMessageCallback()) {
        CStringA line;
        line.Format("File %d: %s", i + 1, ToNarrow(entry.InputDocument).GetString());
        output.SendToMessageCallback(ToWide(line));
      }
      if (!input.GetPDDoc()) continue;
      int N = 0;
      int start = P;
      DURING
        N = MergeOneInput(output, input, entry, i, start, padToEven, fitType, flattenForms, renameFormFields);
      HANDLER
        CStringA text;
        GetHostExceptionText(text);
        // A text the log ends with already is not said twice.
        if (!output.GetMessageLog().GetSize() || ToNarrow(output.GetMessageLog()[output.GetMessageLog().GetSize() - 1]) != text)
          output.LogMessage(text);
        P = start;
        continue;
      END_HANDLER
      if (N < 1) {
        // Nothing of this input stays but its cover page, when it has one
        // (none of its pages could be inserted, or the filters kept none).
        P = start;
        continue;
      }
      P = start;
      // A group never holds more than the block: a larger one from a
      // settings file would only move the whole block at once.
      if (mode == kMergeInterleave) entry.NumPagesPerInsert = std::clamp(entry.NumPagesPerInsert, 1, N);
      if (mode == kMergeInterleave && duplicatePages) {
        // In 64 bits and bounded: the cycles of the longest input times this
        // input's group can be more than any page count should be.
        int64_t want = static_cast<int64_t>(largestCycles) * entry.NumPagesPerInsert - N;
        int64_t D = std::clamp<int64_t>(want, 0, kMaxRepeatedPages);
        if (D < want) output.LogMessage(Formatted("Too many repeated pages; the repetition is cut for %s", entry.InputDocument));
        for (int64_t k = 0; k < D; ++k)
          output.DuplicatePage(output.GetPageCount() - 1, P + 1 + static_cast<int>(k % N));
        N += static_cast<int>(D);
      }
      P += N;
      entry.StopPage = P;
      blocks.push_back(i);
    }

    if (mode == kMergeInterleave && !blocks.empty()) {
      int G = std::max(1, inputs[blocks[0]].NumPagesPerInsert);
      for (size_t b = 1; b < blocks.size(); ++b) {
        const CCombineEntry& entry = inputs[blocks[b]];
        setText("Arranging pages...");
        output.UpdateProgress(static_cast<int>(b) + 1);
        int group = std::max(1, entry.NumPagesPerInsert);
        InterleavePages(output, insertAt, G, inputs[blocks[b - 1]].StopPage + 1, entry.StopPage, group);
        G += group;
      }
    }
  HANDLER
    CStringA text;
    GetHostExceptionText(text);
    output.LogMessage(text);
    result = false;
  END_HANDLER
  if (monitor && !ownMonitor && monitor->endOperation) monitor->endOperation(monitorData);
  return result;
}

bool AppendFileToDocument(CAcrobatDoc& output, const CStringW& path, const CStringArray& converterExtensions,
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
      message = ToWide(Formatted("Conversion of the non-PDF file is skipped due to settings: %s.", path));
      return false;
    }
    if (!ConvertFileToPdfW(source, path, nullptr, converterExtensions)) {
      message = ToWide(Formatted("Cannot convert %s into PDF format.", path));
      return false;
    }
  } else {
    if (!FileExists(path)) {
      message = ToWide(Formatted("The file does not exist at this location: %s. ", path));
      return false;
    }
    if (!source.OpenDocument(path)) {
      message = ToWide(Formatted("Error opening the file: %s. It can be corrupted or password protected.", path));
      return false;
    }
    if (source.RequestDocPermission(PDPermReqOprCopy) != 0) {
      message = ToWide(Formatted("Document security settings do not allow appending this document: %s.", path));
      return false;
    }
  }
  if (!output.InsertPages(source, output.GetPageCount() - 1, 0, source.GetPageCount())) {
    message = ToWide(Formatted("Error inserting pages from %s.", path));
    return false;
  }
  return true;
}
