// Writing and reading the merge input-list text file.
#include "merge/MergeInputList.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/TextFile.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "win/FsPath.h"

namespace {

const char16_t* const kHeaderLines[] = {
    u"| Folinar Plug-in / Document Merging / Comma Delimited Text Export & Import\n",
    u"| File format description: \n",
    u"| Any line in the file that starts with \"|\" symbol is treated as comments and is not processed.\n",
    u"| Current folder path for input documents is set by Path=... declaration. It is applied to all subsequent "
    u"documents.\n",
    u"| If Path=... declaration is omitted then the location of the file is used as a default value.\n",
    u"| Use TransferBookmarks=YES or TransferBookmarks=NO keywords either at the begining of the file or after each "
    u"file description to turn On/Off bookmark transfer.\n",
    u"| Each output document entry consists of: DocumentName, Starting Page (optional), Ending Page Number "
    u"(optional), Bookmark Title(optional), TransferBookmarks=YES or TransferBookmarks=NO (Optional), "
    u"BookmarkIndent=X (Optional, X is a bookmark level)\n",
    u"| Each entry is separated by a comma.\n",
    u"| Document names should always include proper file extension.\n",
    u"| If document is not found or cannot be opened then it is skipped. Warning will be reported.\n",
    u"| If Starting and Ending page numbers are omitted then all pages from this document are used.\n",
    u"| If Starting page number is greater than ending page number, then numbers are automatically switched. "
    u"However, warning will be reported.\n",
    u"| It is possible to use keyword ALL in place of Starting and Ending page numbers to indicate that all pages "
    u"should be used.\n",
    u"| Blank lines are allowed in the file and will be ignored.\n\n",
};

const char16_t* const kKeys[] = {u"Path=",           u"TransferBookmarks=",       u"Folder=",
                                 u"BookmarkIndent=", u"IncludeSubfolders=",       u"Sort=",
                                 u"SortOrder=",      u"CreateSubFolderBookmarks="};

// One field of a line: its text, and how many of its first characters
// stood outside quotation marks (a key is only recognised there).
struct ListField {
  CStringW text;
  int plainChars = 0;
  bool quoted = false;
};

bool IsWhite(WCHAR c) { return c == u' ' || c == u'\t'; }

// Splits a record at the commas outside quotation marks. A quotation mark
// opens or closes quoting wherever it stands; two in a row inside quotes
// stand for one. White space outside quotes at either end of a field goes.
std::vector<ListField> SplitListRecord(const CStringW& record) {
  std::vector<ListField> fields;
  CStringW text;
  bool inQuotes = false;
  int firstQuoted = -1;  // where quoted text starts in the field
  int lastQuoted = -1;   // where the last quoted text ends
  auto finish = [&]() {
    ListField field;
    int begin = 0, end = text.GetLength();
    int plainEnd = firstQuoted < 0 ? end : firstQuoted;
    while (begin < plainEnd && IsWhite(text[begin])) ++begin;
    int keepEnd = lastQuoted < 0 ? begin : lastQuoted;
    while (end > keepEnd && IsWhite(text[end - 1])) --end;
    field.text = text.Mid(begin, end - begin);
    field.plainChars = plainEnd - begin;
    field.quoted = firstQuoted >= 0;
    fields.push_back(field);
    text.Empty();
    firstQuoted = lastQuoted = -1;
  };
  const int length = record.GetLength();
  for (int i = 0; i < length; ++i) {
    WCHAR c = record[i];
    if (inQuotes) {
      if (c != u'"') {
        text += c;
      } else if (i + 1 < length && record[i + 1] == u'"') {
        text += c;
        ++i;
      } else {
        inQuotes = false;
        lastQuoted = text.GetLength();
      }
    } else if (c == u'"') {
      inQuotes = true;
      if (firstQuoted < 0) firstQuoted = text.GetLength();
    } else if (c == u',') {
      finish();
    } else {
      text += c;
    }
  }
  finish();
  return fields;
}

int CountQuotes(const CStringW& text) {
  int n = 0;
  for (int i = 0; i < text.GetLength(); ++i) n += text[i] == u'"';
  return n;
}

bool IsKey(const ListField& field, const char16_t* key) {
  int n = static_cast<int>(std::char_traits<char16_t>::length(key));
  return field.plainChars >= n && field.text.Left(n).CompareNoCase(key) == 0;
}

const char16_t* KeyOf(const ListField& field) {
  for (const char16_t* key : kKeys)
    if (IsKey(field, key)) return key;
  return nullptr;
}

CStringW ValueOf(const ListField& field, const char16_t* key) {
  CStringW value = field.text.Mid(static_cast<int>(std::char_traits<char16_t>::length(key)));
  if (!field.quoted) value.Trim();
  return value;
}

bool NeedsQuotes(const CStringW& text, bool mayReadAsKey) {
  if (text.IsEmpty()) return false;
  if (IsWhite(text[0]) || IsWhite(text[text.GetLength() - 1]) || text[0] == u'|') return true;
  if (text.GetStdString().find_first_of(u",\"\r\n") != std::u16string::npos) return true;
  if (mayReadAsKey) {
    ListField probe{text, text.GetLength(), false};
    if (KeyOf(probe)) return true;
  }
  return false;
}

CStringW Field(const CStringW& text, bool mayReadAsKey = true) {
  if (!NeedsQuotes(text, mayReadAsKey)) return text;
  CStringW quoted = text;
  quoted.Replace(u"\"", u"\"\"");
  return CStringW(u"\"") + quoted + u"\"";
}

class ListReader {
 public:
  ListReader(CRun& run, const CStringW& path, CCombineEntryArray& inputs, CProblemDescriptionArray& problems)
      : m_run(run), m_path(path), m_inputs(inputs), m_problems(problems) {
    m_folder = GetFolderPath(path);
  }
  void Record(const std::vector<ListField>& fields, int line);
  void Problem(const CStringW& text, const CStringW& file, int line, bool error) {
    m_problems.Add(CProblemDescription(text, file, line, error));
  }

 private:
  void Document(const std::vector<ListField>& fields, int line);
  // The page and title fields before the first key; false when the line
  // is dropped.
  bool ReadPositional(const std::vector<ListField>& fields, size_t keysFrom, int line, CCombineEntry& entry);
  // The keys of a document line; false when the line is dropped.
  bool ReadDocumentKeys(const std::vector<ListField>& fields, size_t keysFrom, int line, CCombineEntry& entry);
  // The pages asked checked against the document's; false when the file
  // cannot be merged.
  bool CheckDocumentPages(int line, CCombineEntry& entry);
  void Folder(const std::vector<ListField>& fields, int line);
  bool Page(const ListField& field, const char16_t* which, const CStringW& path, int line, int& page);

  CRun& m_run;
  CStringW m_path;
  CCombineEntryArray& m_inputs;
  CProblemDescriptionArray& m_problems;
  CStringW m_folder;
  bool m_transferBookmarks = true;
  CStringArrayW m_extensions;
  bool m_haveExtensions = false;
};

void ListReader::Record(const std::vector<ListField>& fields, int line) {
  const ListField& first = fields[0];
  if (IsKey(first, u"Path=")) {
    CStringW folder = ValueOf(first, u"Path=");
    if (folder.IsEmpty()) {
      Problem(u"Path= names no folder; the line is ignored.", m_path, line, true);
      return;
    }
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\' && folder[folder.GetLength() - 1] != u'/')
      folder += kPathSeparator;
    m_folder = folder;
    return;
  }
  if (IsKey(first, u"TransferBookmarks=")) {
    m_transferBookmarks = ValueOf(first, u"TransferBookmarks=").CompareNoCase(u"No") != 0;
    return;
  }
  if (IsKey(first, u"Folder=")) {
    Folder(fields, line);
    return;
  }
  Document(fields, line);
}

bool ListReader::Page(const ListField& field, const char16_t* which, const CStringW& path, int line, int& page) {
  int number = 0;
  if (!ReadWholeNumber(field.text, number) || number < 0) {
    CStringW text;
    text.Format(u"The %s page \"%s\" is neither a page number nor All; the line is ignored.", which,
                field.text.GetString());
    Problem(text, path, line, true);
    return false;
  }
  page = number - 1;
  return true;
}

void ListReader::Document(const std::vector<ListField>& fields, int line) {
  CCombineEntry entry;
  entry.NumPagesPerInsert = 1;
  entry.StartPage = 0;
  entry.LastPage = -1;
  entry.TransferBookmarks = m_transferBookmarks;
  const CStringW name = fields[0].text;
  const bool heading = name.IsEmpty() && !fields[0].quoted;
  if (!heading) entry.InputDocument = m_folder + name;

  // Positional fields up to the first key.
  size_t keysFrom = 1;
  while (keysFrom < fields.size() && !KeyOf(fields[keysFrom])) ++keysFrom;
  if (!ReadPositional(fields, keysFrom, line, entry)) return;
  if (!ReadDocumentKeys(fields, keysFrom, line, entry)) return;
  if (heading) {
    if (entry.BookmarkTitle.IsEmpty()) Problem(u"The line names no document.", m_path, line, true);
    else m_inputs.Add(entry);
    return;
  }
  if (!CheckDocumentPages(line, entry)) return;
  m_inputs.Add(entry);
}

bool ListReader::ReadPositional(const std::vector<ListField>& fields, size_t keysFrom, int line, CCombineEntry& entry) {
  const CStringW& path = entry.InputDocument;
  std::vector<const ListField*> positional;
  for (size_t i = 1; i < keysFrom; ++i) positional.push_back(&fields[i]);
  size_t titleAt = 2;
  if (!positional.empty() && !positional[0]->text.IsEmpty()) {
    if (positional[0]->text.CompareNoCase(u"All") == 0) {
      titleAt = 1;
    } else if (!Page(*positional[0], u"start", path, line, entry.StartPage)) {
      return false;
    }
  }
  if (titleAt == 2 && positional.size() > 1 && !positional[1]->text.IsEmpty() &&
      positional[1]->text.CompareNoCase(u"All") != 0 && !Page(*positional[1], u"end", path, line, entry.LastPage))
    return false;
  const ListField& last = fields.back();
  const bool endsWithComma = fields.size() > 1 && last.text.IsEmpty() && !last.quoted;
  if (positional.size() > titleAt) entry.BookmarkTitle = positional[titleAt]->text;
  else if (!endsWithComma) entry.BookmarkTitle = fields[0].text;
  for (size_t i = titleAt + 1; i < positional.size(); ++i) {
    if (positional[i]->text.IsEmpty()) continue;
    Problem(CStringW(u"The field \"") + positional[i]->text + u"\" is not read.", path, line, false);
  }
  return true;
}

bool ListReader::ReadDocumentKeys(const std::vector<ListField>& fields, size_t keysFrom, int line,
                                  CCombineEntry& entry) {
  const CStringW& path = entry.InputDocument;
  for (size_t i = keysFrom; i < fields.size(); ++i) {
    const ListField& field = fields[i];
    if (IsKey(field, u"TransferBookmarks=")) {
      // Also the default for the lines that follow.
      m_transferBookmarks = ValueOf(field, u"TransferBookmarks=").CompareNoCase(u"No") != 0;
      entry.TransferBookmarks = m_transferBookmarks;
    } else if (IsKey(field, u"BookmarkIndent=")) {
      int indent = 0;
      if (!ReadWholeNumber(ValueOf(field, u"BookmarkIndent="), indent) || indent < 0) {
        Problem(CStringW(u"\"") + field.text + u"\" is not a bookmark level; the line is ignored.", path, line, true);
        return false;
      }
      entry.Indent = indent;
    } else if (!field.text.IsEmpty()) {
      Problem(CStringW(u"The field \"") + field.text + u"\" is not read.", path, line, false);
    }
  }
  return true;
}

bool ListReader::CheckDocumentPages(int line, CCombineEntry& entry) {
  const CStringW& path = entry.InputDocument;
  if (!m_haveExtensions) {
    GetToPdfConverterExtensions(m_extensions);
    m_haveExtensions = true;
  }
  int pageCount = -1;
  if (!CanMergeInputFile(m_run, path, pageCount, m_extensions)) {
    Problem(u"File not found or is unusable. Please check file permissions.", path, line, true);
    return false;
  }
  CStringW text;
  if (pageCount >= 0 && (entry.StartPage < 0 || entry.StartPage >= pageCount)) {
    text.Format(u"Start page number (%d) is invalid. Document has only %d page(s).", entry.StartPage + 1, pageCount);
    Problem(text, path, line, false);
  }
  if (entry.StartPage < 0) entry.StartPage = 0;
  if (entry.LastPage >= 0 && entry.LastPage < entry.StartPage) {
    text.Format(u"Start page number (%d) is greater than last page number (%d).", entry.StartPage + 1,
                entry.LastPage + 1);
    Problem(text, path, line, false);
    std::swap(entry.StartPage, entry.LastPage);
  }
  if (pageCount >= 0 && entry.LastPage >= pageCount) {
    text.Format(u"Last page number (%d) is invalid. Document has only %d page(s).", entry.LastPage + 1, pageCount);
    Problem(text, path, line, false);
  }
  return true;
}

void ListReader::Folder(const std::vector<ListField>& fields, int line) {
  CCombineEntry entry;
  entry.NumPagesPerInsert = 1;
  entry.StartPage = 0;
  entry.LastPage = -1;
  entry.InputDocument = ValueOf(fields[0], u"Folder=");
  // A folder that is not there (or a file) is no folder input: kept, it
  // would be written back as a document line that reads as a missing file.
  if (entry.InputDocument.IsEmpty() || !IsFolder(entry.InputDocument)) {
    Problem(u"Folder= names no folder; the line is ignored.", m_path, line, true);
    return;
  }
  struct Flag {
    const char16_t* key;
    bool& value;
  } flags[] = {{u"IncludeSubfolders=", entry.IncludeSubfolders},
               {u"CreateSubFolderBookmarks=", entry.HierarchicalFolderBookmarks},
               {u"Sort=", entry.SortFilesInFolder}};
  for (size_t i = 1; i < fields.size(); ++i) {
    const ListField& field = fields[i];
    bool known = false;
    for (Flag& flag : flags) {
      if (!IsKey(field, flag.key)) continue;
      flag.value = ValueOf(field, flag.key) == u"1";
      known = true;
    }
    if (known) continue;
    int* number = IsKey(field, u"SortOrder=")        ? &entry.SortOrder
                  : IsKey(field, u"BookmarkIndent=") ? &entry.Indent
                                                     : nullptr;
    if (number) {
      const char16_t* key = IsKey(field, u"SortOrder=") ? u"SortOrder=" : u"BookmarkIndent=";
      if (!ReadWholeNumber(ValueOf(field, key), *number) || *number < 0) {
        Problem(CStringW(u"\"") + field.text + u"\" is not a number; the line is ignored.", entry.InputDocument, line,
                true);
        return;
      }
    } else if (!field.text.IsEmpty()) {
      Problem(CStringW(u"The field \"") + field.text + u"\" is not read.", entry.InputDocument, line, false);
    }
  }
  m_inputs.Add(entry);
}

// What opening an input told, and the input as it stood then.
struct KnownInput {
  FileStatus status;
  PdfInputFacts facts;
};

// The inputs a run has opened, by file-system path.
struct KnownInputs {
  std::unordered_map<std::string, KnownInput> files;
};

// Inputs whose facts are kept: far more than a merge takes, few enough to
// keep a long run (the watch folder's) small.
constexpr size_t kMostKnownInputs = 100000;

}  // namespace

namespace {

// The facts of the input at the path. With `header`, its first bytes are
// read first, and a file that is no PDF by them answers false, its facts
// untouched. `looked`, when given, is what stat said of the file just
// before (the caller's own look, not taken twice). An input the run knows
// unchanged is neither read nor opened again: only PDFs are known, so it
// is a PDF too.
bool InputFacts(CRun& run, const CStringW& path, bool header, const FileStatus* looked, PdfInputFacts& facts) {
  std::unordered_map<std::string, KnownInput>& known = run.Cache<KnownInputs>().files;
  const std::string file = FsPathFromWin(path);
  FileStatus status;
  if (looked) status = *looked;
  const bool steady = (looked || GetFileStatus(file, status)) && status.steady;
  if (steady) {
    auto at = known.find(file);
    if (at != known.end() && at->second.status.SameAs(status)) {
      facts = at->second.facts;
      return true;
    }
  }
  if (header && !IsPdfFile(path)) return false;
  facts = PdfInputFacts();
  CAcrobatDoc doc;
  if (doc.OpenDocument(path)) {
    facts.opens = true;
    facts.pages = doc.GetPageCount();
    facts.documentCopyable = doc.RequestDocPermission(PDPermReqOprCopy) == 0;
    facts.pagesCopyable =
        doc.RequestFormPermission(PDPermReqOprCopy) == 0 && doc.RequestPagePermission(PDPermReqOprAccessible) == 0;
  }
  // Kept only for a file that stood as it was through the open (and the
  // look at its header before it).
  FileStatus after;
  if (steady && GetFileStatus(file, after) && after.SameAs(status)) {
    if (known.size() >= kMostKnownInputs) known.clear();
    known[file] = KnownInput{status, facts};
  }
  return true;
}

}  // namespace

PdfInputFacts FactsOfPdfInput(CRun& run, const CStringW& path) {
  PdfInputFacts facts;
  InputFacts(run, path, false, nullptr, facts);
  return facts;
}

bool LookAtPdfInput(CRun& run, const CStringW& path, PdfInputFacts& facts, const FileStatus* looked) {
  return InputFacts(run, path, true, looked, facts);
}

void CarryInputFacts(CRun& from, CRun& to) {
  std::unordered_map<std::string, KnownInput>& known = to.Cache<KnownInputs>().files;
  for (const auto& [file, input] : from.Cache<KnownInputs>().files) {
    if (known.size() >= kMostKnownInputs) break;
    known.emplace(file, input);
  }
}

bool CanMergeInputFile(CRun& run, const CStringW& path, int& pageCount, const CStringArrayW& converterExtensions) {
  pageCount = -1;
  // A regular file, the usual input, is looked at once for all the
  // questions asked of it; anything else is asked about by its path.
  FileStatus status;
  const bool regular = GetFileStatus(FsPathFromWin(path), status);
  if (!regular && (IsFolder(path) || !FileExists(path))) return false;
  PdfInputFacts facts;
  if (!InputFacts(run, path, true, regular ? &status : nullptr, facts))
    return ContainsNoCase(converterExtensions, GetFileExtension(path));
  if (!facts.opens) return false;
  pageCount = facts.pages;
  return facts.pagesCopyable;
}

CStringW GetListKeyValue(const CStringW& line, const CStringW& key) {
  for (const ListField& field : SplitListRecord(line))
    if (IsKey(field, key.GetString())) return ValueOf(field, key.GetString());
  return CStringW();
}

bool WriteMergeInputListFile(const CStringW& path, const CCombineEntryArray& inputs) {
  CTextFileWrite file;
  if (!file.Open(path.GetString(), CTextFileBase::UTF_8)) return false;
  try {
    for (const char16_t* line : kHeaderLines) file.Write(line);
    bool folderWritten = false;
    CStringW currentFolder;
    for (INT_PTR i = 0; i < inputs.GetSize(); ++i) {
      const CCombineEntry& entry = inputs[i];
      CStringW line;
      if (!entry.InputDocument.IsEmpty() && IsFolder(entry.InputDocument)) {
        line.Format(u"Folder=%s,IncludeSubfolders=%d,Sort=%d,SortOrder=%d,CreateSubFolderBookmarks=%d",
                    Field(entry.InputDocument, false).GetString(), entry.IncludeSubfolders ? 1 : 0,
                    entry.SortFilesInFolder ? 1 : 0, entry.SortOrder, entry.HierarchicalFolderBookmarks ? 1 : 0);
        if (entry.Indent != 0) line.AppendFormat(u",BookmarkIndent=%d", entry.Indent);
        file.Write(line + u"\n");
        continue;
      }
      if (entry.InputDocument.IsEmpty() && entry.BookmarkTitle.IsEmpty()) continue;
      CStringW name;
      if (!entry.InputDocument.IsEmpty()) {
        // Folders keep their letter case: file systems here tell it apart.
        CStringW folder = GetFolderPath(entry.InputDocument);
        if (GetFileName(entry.InputDocument) == entry.InputDocument) folder.Empty();
        name = entry.InputDocument.Mid(folder.GetLength());
        if (!folder.IsEmpty() && (!folderWritten || folder != currentFolder)) {
          file.Write(CStringW(u"Path=") + Field(folder, false) + u"\n");
          currentFolder = folder;
          folderWritten = true;
        }
      }
      const CStringW title = Field(entry.BookmarkTitle);
      // A nameless line is a heading; a name is quoted when it could read
      // as a key or a comment.
      line = Field(name);
      if (!entry.InputDocument.IsEmpty() && line.IsEmpty()) line = u"\"\"";
      if (entry.LastPage < 0 && entry.StartPage <= 0) line.AppendFormat(u",All,%s", title.GetString());
      else if (entry.LastPage < 0) line.AppendFormat(u",%d,All,%s", entry.StartPage + 1, title.GetString());
      else line.AppendFormat(u",%d,%d,%s", entry.StartPage + 1, entry.LastPage + 1, title.GetString());
      line.AppendFormat(u",TransferBookmarks=%s,BookmarkIndent=%d\n", entry.TransferBookmarks ? u"YES" : u"NO",
                        entry.Indent);
      file.Write(line);
    }
    return file.Close() != 0;
  } catch (const CTextFileException&) {
    return false;
  }
}

bool ReadMergeInputListFile(CRun& run, const CStringW& path, CCombineEntryArray& inputs,
                            CProblemDescriptionArray& problems) {
  CTextFileRead file;
  if (!file.Open(path.GetString())) return false;
  ListReader reader(run, path, inputs, problems);
  try {
    CStringW line;
    int lineNumber = 0;
    while (file.ReadLine(line)) {
      const int first = ++lineNumber;
      CStringW trimmed = line;
      trimmed.Trim();
      if (trimmed.IsEmpty() || trimmed[0] == u'|') continue;
      // A quoted field may go on over line breaks.
      int quotes = CountQuotes(line);
      CStringW more;
      while (quotes % 2 == 1 && file.ReadLine(more)) {
        ++lineNumber;
        quotes += CountQuotes(more);
        line += u"\n" + more;
      }
      if (quotes % 2 == 1) {
        reader.Problem(u"A quotation mark is not closed; the rest of the file is ignored.", path, first, true);
        break;
      }
      // A zero character is no text: a name or title holding one would be
      // cut short wherever it is passed on (and written back cut).
      if (line.Find(u'\0') >= 0) {
        reader.Problem(u"The line holds a zero character; the line is ignored.", path, first, true);
        continue;
      }
      reader.Record(SplitListRecord(line), first);
    }
  } catch (const CTextFileException&) {
    return false;
  }
  return true;
}
