// The texts a split puts into the names of its outputs: the automatic
// prefix and the user's name parts, read from the pages of each output.
#include "common/DateTime.h"
#include "common/Filename.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "split/NamingEngine.h"
#include "split/SplitCommand.h"

namespace {

CStringW MonthName(int month) {
  CStringW name;
  return GetMonthName(name, month);
}

// "D:YYYYMMDD..." gives YYYY-MM-DD; fewer than eight characters after the
// first two are taken as they are.
CStringW CreationDateText(const CStringW& pdfDate) {
  CStringW text = pdfDate.Mid(2, 8);
  if (text.GetLength() > 7) {
    text.Insert(6, u'-');
    text.Insert(4, u'-');
  }
  return text;
}

// The creation time of the input file as a local date; a time that has no
// local form gives "No Time" like a file whose times cannot be read.
CStringW FileCreationDateText(CAcrobatDoc& document) {
  CStringW path;
  document.GetFilePath(path);
  CTime creation, access, write;
  if (!GetFileTimes(path, creation, access, write)) return u"No Time";
  struct tm local = {};
  if (!creation.GetLocalTm(&local)) return u"No Time";
  // As strftime's "%Y-%m-%d": the year unpadded, month and day in two digits.
  CStringW text;
  text.Format(u"%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

}  // namespace

bool CSplitCommand::GetFilenamePrefixValue(CAcrobatDoc& document, int outputIndex, CStringW& text) {
  const CGroupOfPageRanges* group =
      outputIndex >= 0 && outputIndex < OutputDocuments.GetSize() ? &OutputDocuments[outputIndex] : nullptr;
  NamingTime now;
  CStringW value;
  switch (FilenameSettings.FileAutoPrefix) {
    case AutoPrefixInputFilename:
      document.GetFileName(text, false);
      if (text.IsEmpty()) text = u"NoName";
      break;
    case AutoPrefixTodaysDate:
      now = GetNamingTime();
      text.Format(u"%s-%d-%d", MonthName(now.month).GetString(), now.day, now.year);
      break;
    case AutoPrefixDocumentTitle: text = document.GetInfoText("Title", value) ? value : CStringW(u"No Title"); break;
    case AutoPrefixDocumentAuthor: text = document.GetInfoText("Author", value) ? value : CStringW(u"No Author"); break;
    case AutoPrefixCreationDate:
      text = document.GetInfoText("CreationDate", value) ? CreationDateText(value) : FileCreationDateText(document);
      break;
    case AutoPrefixDateDayMonthYear:
      now = GetNamingTime();
      text.Format(u"%d-%s-%d", now.day, MonthName(now.month).GetString(), now.year);
      break;
    case AutoPrefixDateMonthYear:
      now = GetNamingTime();
      text.Format(u"%s-%d", MonthName(now.month).GetString(), now.year);
      break;
    case AutoPrefixDateYear: text.Format(u"%d", GetNamingTime().year); break;
    case AutoPrefixUserName: text = GetUserNameString(); break;
    case AutoPrefixComputerName: text = GetComputerNameString(); break;
    case AutoPrefixDateAndTime:
      now = GetNamingTime();
      text.Format(u"%d-%s-%d-%2dh-%2dm-%2ds", now.day, MonthName(now.month).GetString(), now.year, now.hour, now.minute,
                  now.second);
      break;
    case AutoPrefixBatesRange:
    case AutoPrefixFirstBatesNumber: {
      // An output index outside the list has no pages to read.
      if (!group) break;
      CStringW first;
      if (!document.GetPageBatesNumber(group->GetFirstPage(), first)) {
        text = u"No Bates";
        break;
      }
      text = first;
      if (FilenameSettings.FileAutoPrefix == AutoPrefixBatesRange) {
        CStringW last;
        document.GetPageBatesNumber(group->GetLastPage(), last);
        text += CStringW(u"-") + last;
      }
      break;
    }
    default: break;
  }
  return true;
}

void BuildSplitOutputName(CSplitCommand& command, CAcrobatDoc& document, int outputIndex, CStringW& name) {
  if (!document.GetPDDoc()) return;
  const CGroupOfPageRanges* group = outputIndex >= 0 && outputIndex < command.OutputDocuments.GetSize()
                                        ? &command.OutputDocuments[outputIndex]
                                        : nullptr;
  bool hasRanges = group && group->Ranges.GetSize() > 0;
  int c = outputIndex;
  CFileNamePart part;
  for (int i = 0; command.FilenameSettings.GetNamePart(i, part); ++i) {
    CStringW text;
    switch (part.FileConstructionMode) {
      case NamePartNumber: text = GetNumberPartText(part, c); break;
      case NamePartLetter: text = GetLetterPartText(c); break;
      case NamePartPageRange:
        if (group) text = group->GetRangeName();
        break;
      case NamePartPageLabel:
        if (hasRanges && !document.GetPageLabel(group->GetFirstPage(), text)) text.Format(u"%d", c + 1);
        break;
      case NamePartTextFromArea:
        if (hasRanges) text = GetAreaPartText(document, group->GetFirstPage() + part.PageNumber, part, c);
        break;
      case NamePartTextBySearch:
        if (hasRanges) {
          FindPartTextOnPage(document, group->GetFirstPage(), part.SearchQuery, false, text);
          text.Trim();
        }
        break;
      case NamePartCustomText: {
        // An index outside the list reads as an output without pages.
        static const CGroupOfPageRanges noPages;
        ExpandFileNamePlaceholders(&document, group ? *group : noPages, part.CustomTextW, text);
        break;
      }
      case NamePartOriginalFilename: {
        CStringW path;
        document.GetFilePath(path);
        text = GetFileNameWithoutExt(path);
        break;
      }
      case NamePartLookup: ApplyLookupPart(part, name); break;
      default: break;
    }
    name += text;
  }
}
