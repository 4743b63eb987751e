#include "split/SplitOutputWriter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/PIMain.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"
#include "document/HostBatchCommands.h"
#include "document/PasswordSecurity.h"
#include "document/SecuritySettings.h"
#include "document/TextStamp.h"
#include "split/SplitOutputSettings.h"
#include "split/SplitPageFacts.h"

namespace {

constexpr char16_t kCancelledText[] = u"Processing has been canceled by user.";
constexpr char16_t kSplitFailedText[] = u"An error occured while splitting a document.\n";

// The keys of an output's property map that are settings of the split
// itself, never document information.
bool IsSplitSettingKey(const CStringA& key) {
  return key.Left(6).CompareNoCase("email:") == 0 || key.Left(9).CompareNoCase("docprops:") == 0;
}

void LogHostError(CAcrobatDoc& input) {
  CStringW text;
  GetHostExceptionText(text);
  input.LogMessage(text);
}

bool GetMediaBox(CAcrobatDoc& doc, int pageNumber, ASFixedRect& media) {
  bool ok = true;
  DURING
    HostPage page(PDDocAcquirePage(doc.GetPDDoc(), pageNumber));
    PDPageGetMediaBox(page.get(), &media);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

void AppendEscaped(CStringW& out, const CStringW& value) {
  for (int i = 0; i < value.GetLength(); ++i) {
    char16_t c = value[i];
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'\'': out += u"\\'"; break;
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      // Line terminators inside a string literal end it in older script
      // engines.
      case 0x2028: out += u"\\u2028"; break;
      case 0x2029: out += u"\\u2029"; break;
      default: out += c;
    }
  }
}

// The range's own steps after its pages were copied: watermark on each of
// them, and a blank page when it asks for an even page count.
bool FinishRange(CAcrobatDoc& doc, const CRangeOfPages& range, int firstAdded) {
  int count = doc.GetPageCount();
  if (range.Options & kRangeWatermark) {
    float opacity = static_cast<float>(100 - range.TransparencyLevel) / 100.0f;
    for (int p = firstAdded; p < count; ++p)
      doc.AddTextStamp(false, p, range.Watermark, range.WatermarkFontSize, 45, 1, opacity, range.WatermarkBehindText);
  }
  if (range.PadToEvenNumberOfPages && range.NumActualPages % 2 != 0) doc.InsertBlankPage(count - 1);
  return true;
}

// Whether the range's pages, in their order and all of them in the source,
// can go into an empty target as they are: a placeholder page made and
// removed again around them would be the only other work of a one-page
// part. Links rewritten after the copy count the placeholder in.
bool CopiesIntoEmptyTarget(const CRangeOfPages& range, int sourcePages, bool updateLinks) {
  return !updateLinks && range.Options == 0 && range.StartPage >= 0 && range.NumPages <= sourcePages - range.StartPage;
}

// The output's page ranges copied from the page source, each finished
// (watermark, padding). An empty target gets a placeholder page first
// (placeholder set), removed later, unless its first range goes in as it
// is. origin follows every page added.
bool CopyOutputRanges(CAcrobatDoc& doc, const CGroupOfPageRanges& output, CAcrobatDoc& pageSource,
                      ProgressMonitor monitor, bool updateLinks, std::vector<int>& origin, bool& placeholder) {
  placeholder = false;
  for (int r = 0; r < output.Ranges.GetSize(); ++r) {
    const CRangeOfPages& range = output.Ranges[r];
    if (range.NumPages <= 0) continue;
    int before = doc.GetPageCount();
    if (before == 0 && CopiesIntoEmptyTarget(range, pageSource.GetPageCount(), updateLinks)) {
      if (!doc.InsertPages(pageSource, PDBeforeFirstPage, range.StartPage, range.NumPages)) return false;
      for (int p = range.StartPage; p < range.StartPage + range.NumPages; ++p) origin.push_back(p);
      FinishRange(doc, range, 0);
      origin.resize(static_cast<size_t>(doc.GetPageCount()), -1);
      continue;
    }
    // An empty target first gets a placeholder page, removed below.
    int firstAdded = before == 0 ? 1 : before;
    if (before == 0) {
      origin.push_back(-1);
      placeholder = true;
    }
    if (!pageSource.CopyRangeToDocument(doc, range.StartPage, range.NumPages, range.Options, monitor, &origin))
      return false;
    FinishRange(doc, range, firstAdded);
    origin.resize(static_cast<size_t>(doc.GetPageCount()), -1);
  }
  return true;
}

// A cover page before the first, the output's title stamped on it.
void AddCoverPage(CAcrobatDoc& doc, const CGroupOfPageRanges& output, std::vector<int>& origin) {
  ASFixedRect media{};
  CAcrobatPage cover;
  const bool made = GetMediaBox(doc, 0, media) && doc.CreatePage(cover, PDBeforeFirstPage, media);
  if (made) origin.insert(origin.begin(), -1);
  if (!made || output.TitleW.IsEmpty()) return;
  CTextStamp stamp;
  stamp.SetDefaults(10);
  stamp.m_rotation = 0;
  stamp.m_fontSize = 10;
  stamp.SetTextW(output.TitleW);
  stamp.ApplyToPage(doc.GetPDDoc(), 0, false);
}

// The input's information and catalog entries, then the output's own
// properties, its page mode and, when asked, no page labels.
void SetOutputInformation(CAcrobatDoc& doc, CAcrobatDoc& input, const CGroupOfPageRanges& output,
                          const CSplitOutputSettings& settings) {
  doc.CopyInfoAndCatalogFrom(input);
  if (output.IsCopyPropsEnabled()) {
    // Only document information: the e-mail addresses, subject and body
    // and the split's own flags in the same map stay out of the file.
    POSITION pos = output.Properties.GetStartPosition();
    while (pos) {
      CStringA key, value;
      output.Properties.GetNextAssoc(pos, key, value);
      if (!key.IsEmpty() && !IsSplitSettingKey(key)) doc.SetInfoString(key, value);
    }
  }
  if (output.IsOverwritePropsEnabled()) {
    static const char* const pairs[][2] = {{"Title", "docprops:title"},
                                           {"Author", "docprops:author"},
                                           {"Subject", "docprops:subject"},
                                           {"Keywords", "docprops:keywords"}};
    for (const auto& pair : pairs) {
      CStringA value;
      output.GetProperty(pair[1], value);
      doc.SetInfoString(pair[0], value);
    }
  }
  DURING
    PDDocSetPageMode(doc.GetPDDoc(), PDDocGetPageMode(input.GetPDDoc()));
    HANDLER
    // The output opens in the default page mode: nothing of its content is lost.
  END_HANDLER
  if (settings.RemovePageLabels) {
    // Removing the label of every page leaves no label at all.
    DURING
      CosDictRemoveKeyString(doc.GetCatalog(), "PageLabels");
      HANDLER
      LogHostError(input);
    END_HANDLER
  }
}

// The first and last pages deleted as asked, one page always kept.
void DeleteFirstAndLastPages(CAcrobatDoc& doc, CAcrobatDoc& input, const CSplitOutputSettings& settings,
                             std::vector<int>& origin) {
  int count = doc.GetPageCount();
  if (settings.DeletFirstPage && count > 1) {
    if (doc.DeletePages(0, 0)) origin.erase(origin.begin());
    count = doc.GetPageCount();
  }
  if (settings.DeleteLastPage && count > 1) {
    if (!doc.DeletePages(count - 1, count - 1))
      input.LogMessage(u"An error occured while trying to delete pages from the document.");
    else origin.pop_back();
  }
}

// The pages of the document at path, inserted after afterPage of doc.
bool InsertDocumentAt(CAcrobatDoc& doc, const CStringW& path, int afterPage) {
  CAcrobatDoc source;
  return source.Open(path) && doc.InsertPages(source, afterPage, 0, source.GetPageCount());
}

// A cover document before the first page and a document after the last;
// a file that is missing or does not insert is logged and left out.
// Answers the page count as the inserts left it.
int InsertCoverAndAppendedDocuments(CAcrobatDoc& doc, CAcrobatDoc& input, const CSplitOutputSettings& settings,
                                    std::vector<int>& origin) {
  int count = doc.GetPageCount();
  if (settings.InsertCoverDocument) {
    if (FileExists(settings.CoverDocumentPath)) {
      if (InsertDocumentAt(doc, settings.CoverDocumentPath, PDBeforeFirstPage)) {
        origin.insert(origin.begin(), static_cast<size_t>(std::max(doc.GetPageCount() - count, 0)), -1);
        count = doc.GetPageCount();
      } else {
        input.LogMessage(u"Cannot insert cover page document.");
      }
    } else {
      CStringW message;
      message.Format(u"Cannot insert a cover document. File does not exist: %s.",
                     settings.CoverDocumentPath.GetString());
      input.LogMessage(message);
    }
  }
  if (settings.AppendDocument) {
    CStringW message;
    if (!FileExists(settings.AppendDocumentPath)) {
      message.Format(u"Cannot append a document. File %s does not exist.", settings.AppendDocumentPath.GetString());
    } else if (InsertDocumentAt(doc, settings.AppendDocumentPath, count - 1)) {
      count = doc.GetPageCount();
    } else {
      message.Format(u"Cannot append document %s.", settings.AppendDocumentPath.GetString());
    }
    if (!message.IsEmpty()) input.LogMessage(message);
  }
  return count;
}

// The security settings applied; restrictions that no password guards
// are lifted by any reader, so the output is written without them (and
// the log says so) instead of failing this and every later output.
bool ApplyOutputSecurity(CAcrobatDoc& doc, CAcrobatDoc& input, const CSecuritySettings& security,
                         const CStringW& path) {
  if (security.HasSecurity() && !SecurityHasPassword(doc, security)) {
    CStringW message;
    message.Format(u"Security was not applied to %s: permissions cannot be restricted without a password.",
                   path.GetString());
    input.LogMessage(message);
    return true;
  }
  if (ApplyPasswordSecurity(doc, security)) return true;
  LogHostError(input);
  return false;
}

// Saves the output; when nameTaken is given, a save refused because
// another run placed a file under the name first sets it and is not logged
// (the caller names the output again).
bool SaveOutput(CAcrobatDoc& doc, CAcrobatDoc& input, const CSplitOutputSettings& settings, const CStringW& path,
                bool* nameTaken) {
  if (settings.Linearize) doc.AddSaveFlags(PDSaveFull | PDSaveLinearized | PDSaveCollectGarbage);
  bool saved;
  if (settings.PreserveFileVersion) {
    ASInt16 major = 1, minor = 4;
    input.GetPDFVersion(major, minor);
    saved = doc.SaveAsVersion(path, static_cast<ASUns16>(major), static_cast<ASUns16>(minor));
  } else {
    saved = doc.Save(path, {.logFailures = true, .withParameters = false, .quietWhenNameTaken = nameTaken != nullptr});
  }
  if (saved) return true;
  if (nameTaken && ASGetExceptionErrorCode() == fileErrExists) *nameTaken = true;
  else LogHostError(input);
  return false;
}

}  // namespace

CStringW FormatCounts(const CStringW& text, const int* numbers, int count) {
  // Built as one string, once per output of a split of thousands.
  const std::u16string& in = text.GetStdString();
  std::u16string out;
  out.reserve(in.size() + 8 * static_cast<size_t>(std::max(count, 0)));
  int next = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'%' && i + 1 < in.size() && in[i + 1] == u'd' && next < count) {
      const std::string number = std::to_string(numbers[next++]);
      out.append(number.begin(), number.end());
      ++i;
    } else {
      out += in[i];
    }
  }
  return CStringW(std::move(out));
}

CStringW MakeOutputScriptHeader(const CStringW& path) {
  CStringW script = u"var _FolinarOutputFilePath = '";
  AppendEscaped(script, path);
  script += u"';\nvar _FolinarOutputFileName = '";
  AppendEscaped(script, GetFileName(path));
  script += u"';\n";
  return script;
}

bool CreateSplitPartDocument(CAcrobatDoc& input, int index, const CGroupOfPageRangesArray& outputs,
                             const CSplitOutputSettings& settings, const CSecuritySettings& security,
                             CAcrobatDoc& pageSource, ProgressMonitor monitor, bool copyTagged, bool* nameTaken) {
  if (index < 0 || index >= outputs.GetSize()) return false;
  CGroupOfPageRanges output;
  output.Copy(outputs[index]);
  const CStringW path = output.FilenameW;
  if (path.IsEmpty() || output.Ranges.GetSize() == 0) return false;

  CAcrobatDoc doc;
  if (!doc.CreateNew()) return false;
  // The page of the source each page of the output was copied from (-1 for
  // pages of its own), kept through every step that adds or removes pages,
  // so that the output's pages get their labels at the end.
  std::vector<int> origin;
  // The name the output will be saved under, for the security settings'
  // per-file passwords.
  doc.SetTargetPath(path);
  bool placeholder = false;
  if (!CopyOutputRanges(doc, output, pageSource, monitor, settings.UpdateLinks, origin, placeholder)) return false;
  if (settings.UpdateLinks) pageSource.UpdateLinksAfterSplit(doc, index, outputs);
  if (!doc.GetPDDoc() || !doc.IsOwned() || doc.GetPageCount() == 0) return false;
  if (placeholder) {
    if (!doc.DeletePages(0, 0)) {
      LogHostError(input);
      return false;
    }
    origin.erase(origin.begin());
  }

  if (settings.CreateCoverPage && doc.GetPageCount() > 0) AddCoverPage(doc, output, origin);
  if (settings.TransferBookmarks) CopyBookmarksForRange(doc, input, index, outputs, true, false, 0);
  else if (copyTagged) CopyTaggedBookmarksForRange(doc, input, index, outputs);
  if (doc.GetPageCount() == 0) return false;

  SetOutputInformation(doc, input, output, settings);
  DeleteFirstAndLastPages(doc, input, settings, origin);
  const int count = InsertCoverAndAppendedDocuments(doc, input, settings, origin);
  if (settings.PadToEvenNumberOfPages && count % 2 != 0) doc.InsertBlankPage(count - 1);
  // Pages appended (a document, a blank page) are the output's own. The
  // labels are the input's: a working copy of its pages has the same
  // numbers.
  origin.resize(static_cast<size_t>(doc.GetPageCount()), -1);
  if (!settings.RemovePageLabels) CopyPageLabelsFrom(doc, input, origin);

  if (settings.ExecuteCode && !settings.JavaScriptCode.IsEmpty())
    RunJavaScript(doc, MakeOutputScriptHeader(path) + settings.JavaScriptCode);
  // Bookmarks that lead outside this output: nowhere, or to another file.
  if (settings.DeleteNonLocalBookmarks) doc.RemoveBrokenBookmarks(true);
  return ApplyOutputSecurity(doc, input, security, path) && SaveOutput(doc, input, settings, path, nameTaken);
}

bool WriteSplitDocuments(CAcrobatDoc& input, CGroupOfPageRangesArray& outputs, const CSplitOutputSettings& settings,
                         const CSecuritySettings& security, CAcrobatDoc* pageSource, const SplitOutputNaming& naming,
                         bool* cancelled) {
  if (cancelled) *cancelled = false;
  CAcrobatDoc& source = pageSource ? *pageSource : input;
  int n = static_cast<int>(outputs.GetSize());
  ProgressMonitor monitor = input.GetProgressMonitor();
  void* monitorData = input.GetProgressClientData();
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  if (monitor && monitor->beginOperation) monitor->beginOperation(monitorData);
  const CStringW progressText = CStringW(GetLangString("IDS_EXTRACTING_PAGES_PROGRESS", u""));
  // One look at the outline for all outputs: without tagged bookmarks no
  // output copies any by tag, and the walk per output is saved.
  const bool copyTagged = !settings.TransferBookmarks && HasTaggedBookmarks(input);
  // Names as late as possible, unless an output may point into another.
  int named = 0;
  const bool promised = settings.UpdateLinks || settings.TransferBookmarks || copyTagged;
  if (naming.name && promised)
    for (; named < n; ++named) naming.name(named, true);
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    const int numbers[] = {outputs[i].GetPageCount(), i + 1, n};
    CStringW text = FormatCounts(progressText, numbers, 3);
    if (monitor) {
      if (monitor->setDuration) monitor->setDuration(n, monitorData);
      if (monitor->setText) {
        HostTextOwner hostText(
            ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text.GetString()), kUTF16HostEndian));
        monitor->setText(hostText.get(), monitorData);
      }
      input.UpdateProgress(i);
    }
    if (cancel && cancel(cancelData)) {
      if (cancelled) *cancelled = true;
      else input.LogMessage(kCancelledText);
      ok = false;
      break;
    }
    bool written = false;
    DURING
      if (naming.name && named == i) naming.name(named++, false);
      outputs[i].MergeAdjacentRanges();
      // A name nothing points to that another run took first: the output
      // is named again and built again (a name is tried a bounded number
      // of times, so a folder someone fills as fast never holds the run).
      bool taken = false;
      bool* mayNameAgain = naming.nameAgain && !promised ? &taken : nullptr;
      for (int tries = 0;; ++tries) {
        written =
            CreateSplitPartDocument(input, i, outputs, settings, security, source, monitor, copyTagged, mayNameAgain);
        if (written || !taken || tries == kNamesTriedForOneOutput) break;
        naming.nameAgain(i);
        taken = false;
      }
      HANDLER
      written = false;
    END_HANDLER
    if (written && naming.placed) naming.placed(i);
    if (!written) {
      CStringW hostText;
      GetHostExceptionText(hostText);
      input.LogMessage(kSplitFailedText + hostText);
      ok = false;
      // A split that failed leaves no output: the parts written before
      // this one go too, so what is on disk never looks like a whole split.
      for (int k = 0; k < i; ++k)
        if (FileExists(outputs[k].FilenameW) && DeleteFileLongPath(outputs[k].FilenameW))
          input.LogMessage(u"Output removed because the split failed: " + outputs[k].FilenameW);
      input.LogMessage(u"Output that could not be written: " + outputs[i].FilenameW);
      break;
    }
  }
  // What a stopped run never named keeps no name: a name given beforehand
  // (a range's or a bookmark's) is not yet a path.
  if (naming.name)
    for (int k = named; k < n; ++k) outputs[k].FilenameW.Empty();
  if (monitor && monitor->endOperation) monitor->endOperation(monitorData);
  return ok;
}
