// Reading a merge control file into merge jobs.
#include "merge/MergeControlFile.h"

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <utility>

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/RegularExpression.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "merge/CSVFileReader.h"
#include "merge/MergeOutputSafety.h"
#include "reports/TocPages.h"
#include "win/FsPath.h"

// Turns comma-separated records into merge jobs. Each record goes field by field through Record,
// Field and KeyField, which change either settings kept from record to record or the job being
// built, and EndRecord then moves that job into Jobs. CheckMergeControlFile stops there, while
// ParseMergeControlFile also has JobMaker build a command from each job. Order in the file
// matters: an input takes the input settings read before it, and a job takes the job settings in
// force when it ends. One error is enough to drop every job.
CMergeControlFile::~CMergeControlFile() { DeleteCommands(); }

// Jobs and the commands made from them go together, so the two lists can't describe different
// files. The file-wide settings and the results of a run stay as they are.
void CMergeControlFile::DeleteCommands() {
  Commands.clear();
  Jobs.clear();
}

// Parsing doesn't call this. When one object reads a second file, flags such as KeepExistingFiles
// keep what the first file set unless the caller resets them here.
void CMergeControlFile::SetDefaults() {
  ReportFilePath.Empty();
  CreateReport = true;
  KeepExistingFiles = true;
  NumMerged = 0;
  ScriptTimeLimit = kControlFileScriptSeconds;
  DefaultCommand.Output.OpenInViewer = false;
  DefaultCommand.Pages.PadToEvenPages = false;
  DefaultCommand.Output.SaveToFile = true;
  DefaultCommand.Output.OutputFilePath.Empty();
  DefaultCommand.Pages.NumPagesToInterleave = 0;
  DefaultCommand.Output.Security.SetDefaults();
}

namespace {

// 64 MiB: a million jobs of long paths.
constexpr long long kMaxControlFileBytes = 64LL << 20;
// A script file bigger than this is not a script.
constexpr long long kMaxScriptFileBytes = 1 << 20;
// The most copies of one input a "duplicate=" makes.
constexpr int kMaxRepeatCount = 100;

// Takes at most two groups, the size of the pages array. Pages are written one by one, so when the
// second group is blank the first page has already been changed; callers put their own defaults
// back after a false.
bool CapturedPage(const CStringW& value, const char16_t* pattern, int groups, CStringW* pages[2]) {
  CRegularExpression expression;
  if (!expression.CompileW(pattern, 0)) return false;
  CStringArrayW captures;
  if (!expression.GetGroupsW(value, 0, captures) || captures.GetSize() < groups) return false;
  for (int i = 0; i < groups; ++i) {
    CStringW text = captures[i];
    text.Trim();
    // A group may match blanks alone: "{ }-7" gives a first page that is empty once trimmed, and
    // so counts as no page.
    if (text.IsEmpty()) return false;
    *pages[i] = text;
  }
  return true;
}

CStringW Quoted(const CStringW& field) { return CStringW(u"\"") + field + u"\""; }

// The parse state of one file.
class ControlFileParser {
 public:
  // Both arguments are held by reference and must outlive the parser.
  ControlFileParser(CMergeControlFile& file, CStringArrayW& errors) : m_file(file), m_errors(errors) {}
  ControlFileParser(const ControlFileParser&) = delete;
  ControlFileParser& operator=(const ControlFileParser&) = delete;

  bool Parse(const CStringW& path);

 private:
  // EndRecord leaves the remaining fields of the line unread. The record itself is still finished
  // in the normal way, so a job it completes is kept.
  enum class Then { NextField, EndRecord };
  // Says how a value becomes paths: FullPath is used as given, FileName and Bare are put behind
  // the input folder, and Filter and Extension search that folder.
  enum class InputKind { FullPath, FileName, Bare, Filter, Extension };

  // Only notes the error and doesn't stop the parse. Later fields of the same record may still be
  // read and add errors of their own; ReadRecords stops before the next record.
  void Error(const CStringW& text) {
    CStringW line;
    line.Format(u"line %d: ", m_line);
    m_errors.Add(line + text);
  }
  // The file is refused (with its error) when larger than a control file
  // may be.
  bool TooLarge(const CStringW& path);
  bool Open(CCSVFileReader& reader, const CStringW& path);
  // The folders a file starts from.
  void StartFile();
  // Record after record, until the end, the first error or a cancel.
  void ReadRecords(CCSVFileReader& reader, INT_PTR errorsBefore);
  // A file without a job, or with an error, runs nothing.
  bool EndFile(INT_PTR errorsBefore);
  void Record(const CStringArrayW& fields);
  Then Field(const CStringW& field);
  // A comment, or the start or end of a block: the rest of the line is
  // not read.
  bool LineMarker(const CStringW& lower);
  // A "key=value" field.
  Then KeyField(const CStringW& field, int equals);
  void InsertBookmark(const CStringW& raw);
  void SetFolder(const CStringW& key, const CStringW& folder);
  // Keywords that store their text; false when the key is not one.
  bool TextKeyword(const CStringW& key, const CStringW& raw, const CStringW& stripped, Then& then);
  // The script is read whole, once its size is known to be within bounds.
  void ReadScriptFile(const CStringW& path);
  // "pagerange=" and "page="; false when the key is neither.
  bool PageKeyword(const CStringW& key, const CStringW& raw, const CStringW& field);
  // "filepath=", "filename=" and "filter="; false when the key is none.
  bool InputKeyword(const CStringW& key, const CStringW& value, const CStringW& field, Then& then);
  // Keywords whose value is "yes" or "no"; false when the key is not one.
  bool FlagKeyword(const CStringW& key, const CStringW& value, const CStringW& field, Then& then);
  bool NumberKeyword(const CStringW& key, const CStringW& value, const CStringW& field, Then& then);
  Then Inputs(InputKind kind, const CStringW& value, const CStringW& field);
  void AddInput(const CStringW& path);
  void ResetInputSettings();
  void EndRecord();
  // The settings in force, shared with the job before while they are the
  // same.
  std::shared_ptr<const ControlFileSharedSettings> SharedSettings();

  CMergeControlFile& m_file;
  CStringArrayW& m_errors;
  // The job the records read so far describe; a block makes one of many.
  std::optional<ControlFileJob> m_current;
  int m_line = 0;

  // File-wide.
  CStringW m_documentsFolder;
  // Empty until an "inputfolder=" is read; names are then used without a folder in front.
  CStringW m_inputFolder;
  CStringW m_outputFolder;
  // While set, EndRecord leaves m_current alone, so the records of a block add up to one job.
  bool m_inBlock = false;
  bool m_skipMissing = false;
  bool m_subfolders = false;
  bool m_descending = false;
  // Job settings.
  ControlFileJobSettings m_settings;
  // Only the path of the style file is kept here; SharedSettings reads the file when a job ends.
  CStringW m_tocStyle, m_tocCoverPages;
  std::shared_ptr<const ControlFileSharedSettings> m_shared;
  // Input settings kept from input to input.
  bool m_copyBookmarks = true;
  // May hold a negative number as read; AddInput turns it into 0.
  int m_copyLevel = 0;
  int m_indent = 0;
  int m_bookmarkCase = 0;
  // A title waiting for the next input, which uses it up.
  CStringW m_pendingBookmark;
  // Input settings reset after each input.
  CStringW m_startPage = u"1", m_lastPage = u"Last";
  int m_nth = 1;
  // 0 takes all pages, 1 the odd and 2 the even ones, as in ControlFileInput::PageSubset.
  int m_subset = 0;
  int m_repeat = 1;
  int m_perInsert = 1;
};

bool ControlFileParser::Parse(const CStringW& path) {
  // Cleared before anything can fail, so that a file that is too large or can't be opened doesn't
  // leave the jobs of an earlier one behind.
  m_file.DeleteCommands();
  m_file.FirstOutputFolder.Empty();
  if (TooLarge(path)) return false;
  CCSVFileReader reader;
  if (!Open(reader, path)) return false;
  // Every line of a control file is an instruction; there is no header.
  reader.Rewind();
  StartFile();
  // Errors are counted from here, so entries already in the array don't make this file fail.
  const INT_PTR errorsBefore = m_errors.GetSize();
  // A read failure halfway becomes an ordinary error, and EndFile then drops the jobs read before
  // it.
  try {
    ReadRecords(reader, errorsBefore);
  } catch (const CTextFileException&) {
    CStringW text;
    text.Format(u"Cannot read control file: %s.", path.GetString());
    m_errors.Add(text);
  }
  reader.Close();
  return EndFile(errorsBefore);
}

bool ControlFileParser::TooLarge(const CStringW& path) {
  // A control file is text a person or a script wrote: one larger than
  // this is refused before it is read (the reader takes only a regular
  // file, so a FIFO or a device is refused too, never waited on).
  struct stat st {};
  // A failed stat is not reported here: Open then fails on the same path and gives the reason. A
  // file of exactly 67108864 bytes still passes, and that number fits the int the message prints.
  if (::stat(FsPathFromWin(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxControlFileBytes) {
    CStringW text;
    text.Format(u"The control file is larger than %d bytes: %s.", int(kMaxControlFileBytes), path.GetString());
    m_errors.Add(text);
    return true;
  }
  return false;
}

// The reason is looked up only after the open has failed, to tell a path that is not a regular
// file from one that can't be read.
bool ControlFileParser::Open(CCSVFileReader& reader, const CStringW& path) {
  if (reader.Open(path, u',')) return true;
  CStringW text;
  const std::string reason = NotRegularFileReason(FsPathFromWin(path));
  if (!reason.empty())
    text.Format(u"The control file %s, not a regular file: %s.", ToWide(CStringA(reason.c_str())).GetString(),
                path.GetString());
  else text.Format(u"Cannot open control file for reading: %s.", path.GetString());
  m_errors.Add(text);
  return false;
}

// The trailing slash lets EndRecord join folder and file name by plain appending. The output
// folder starts as the documents folder and stays so until an "outputfolder=".
void ControlFileParser::StartFile() {
  GetDocumentsFolder(m_documentsFolder);
  AddTrailingSlash(m_documentsFolder);
  m_outputFolder = m_documentsFolder;
}

void ControlFileParser::ReadRecords(CCSVFileReader& reader, INT_PTR errorsBefore) {
  CStringArrayW fields;
  // The first error ends the check: what follows would not run anyway,
  // and a file of a million bad lines is not read to its end. A stop
  // signal or a cancel ends it too.
  while (m_errors.GetSize() == errorsBefore) {
    if (HostCancelRequested()) {
      // Recorded as an error so that EndFile drops the jobs read so far instead of passing a part
      // of the file as the whole.
      m_errors.Add(CStringW(u"Processing has been canceled by the user"));
      break;
    }
    // The answer is kept and looked at only after the quote test, so an open quotation mark is
    // reported whether or not a record was returned.
    bool read = reader.ReadFields(fields);
    if (reader.UnclosedQuote()) {
      // The line where the quotation mark was opened, which is more use to the reader than the
      // place where the text ran out.
      m_line = reader.GetUnclosedQuoteLine();
      Error(u"a quotation mark is not closed; the rest of the file would be one field");
      break;
    }
    if (!read) break;
    m_line = reader.GetRecordLine();
    Record(fields);
  }
}

bool ControlFileParser::EndFile(INT_PTR errorsBefore) {
  // A block never closed is no job.
  m_current.reset();
  // Added only when nothing else went wrong, so that a real error isn't followed by a misleading
  // second one.
  if (m_file.Jobs.empty() && m_errors.GetSize() == errorsBefore)
    m_errors.Add(
        CStringW(u"The control file does not define any output.\r\nPlease add instructions to the control file."));
  if (m_errors.GetSize() > errorsBefore) {
    // A half-understood file runs nothing, even for a caller that does
    // not look at the result.
    m_file.DeleteCommands();
    return false;
  }
  return true;
}

void ControlFileParser::Record(const CStringArrayW& fields) {
  // Outside a block the record before has reset the job, so this starts a new one; inside a block
  // the job goes on.
  if (!m_current) m_current.emplace();
  for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
    CStringW field = fields[i];
    field.Trim();
    if (field.IsEmpty()) continue;
    if (Field(field) == Then::EndRecord) break;
  }
  // Runs after comment and marker lines too. For a comment outside a block the job has no inputs
  // and is dropped; for "<enddoc>" this call is what completes the block's job.
  EndRecord();
}

// The tests run from the most special form to the plainest: line marker, ">name", "*.ext",
// "key=value", then a bare file name. Record passes no empty field, so reading the first character
// is fine.
ControlFileParser::Then ControlFileParser::Field(const CStringW& field) {
  CStringW lower = field;
  lower.MakeLower();
  if (LineMarker(lower)) return Then::EndRecord;
  if (field[0] == u'>') {
    // A name, not a path: the output stays in the output folder.
    m_current->OutputFilePath = SafeOutputPath(m_outputFolder, field.Mid(1));
    return Then::NextField;
  }
  // "*.pdf" searches the input folder for the extension "pdf".
  if (field.Left(2) == u"*.") {
    CStringW extension = field.Mid(2);
    extension.Trim();
    return Inputs(InputKind::Extension, extension, field);
  }
  int equals = field.Find(u'=');
  if (equals < 0) return Inputs(InputKind::Bare, field, field);
  return KeyField(field, equals);
}

// Only the start of the field is compared, so text directly after a marker is ignored. The caller
// must pass the field in lower case.
bool ControlFileParser::LineMarker(const CStringW& lower) {
  if (lower.Left(2) == u"//") return true;
  if (lower.Left(10) == u"<begindoc>") {
    m_inBlock = true;
    return true;
  }
  if (lower.Left(8) == u"<enddoc>") {
    // Cleared before Record calls EndRecord, which would otherwise take the job as still open.
    m_inBlock = false;
    return true;
  }
  return false;
}

// Keywords win over file names: a file called "title=x.pdf" is read as a title. Written as
// "filename=title=x.pdf" it is an input, because only the first "=" splits the field.
ControlFileParser::Then ControlFileParser::KeyField(const CStringW& field, int equals) {
  // Lower-casing may change a text's length, so the key is cut first.
  CStringW key = field.Left(equals);
  key.Trim();
  key.MakeLower();
  const CStringW raw = field.Mid(equals + 1);  // as written
  CStringW stripped = raw;
  stripped.Trim();

  Then then = Then::NextField;
  if (key == u"insertbookmark") {
    InsertBookmark(raw);
    return Then::EndRecord;
  }
  // Fields after a folder on the same line are not read, so the inputs that use it belong on later
  // lines.
  if (key == u"inputfolder" || key == u"outputfolder") {
    SetFolder(key, raw + kPathSeparator);
    return Then::EndRecord;
  }
  if (TextKeyword(key, raw, stripped, then)) return then;
  if (key == u"scriptfile") {
    ReadScriptFile(stripped);
    return Then::EndRecord;
  }
  if (PageKeyword(key, raw, field)) return Then::NextField;
  if (key == u"document") {
    // An empty value leaves a name given earlier for this job in force.
    if (!stripped.IsEmpty()) m_current->OutputFilePath = SafeOutputPath(m_outputFolder, stripped);
    return Then::NextField;
  }
  if (InputKeyword(key, stripped, field, then)) return then;
  if (NumberKeyword(key, raw, field, then)) return then;
  if (FlagKeyword(key, stripped, field, then)) return then;
  // A file whose name holds "=" is still an input.
  CStringW asFile = m_inputFolder + field;
  if (FileExists(asFile) || (GetFileExtension(asFile).IsEmpty() && FileExists(asFile + u".pdf")))
    return Inputs(InputKind::Bare, field, field);
  Error(Quoted(field) + u": unknown keyword \"" + field.Left(equals) + u"=\"");
  return Then::EndRecord;
}

// A heading is an input without a path. Its title is stored as written, without the
// "bookmarkcase=" change, and a waiting "bookmark=" title is dropped so that it doesn't end up on
// the next file.
void ControlFileParser::InsertBookmark(const CStringW& raw) {
  ControlFileInput heading;
  heading.BookmarkTitle = raw;
  heading.Indent = m_indent;
  m_current->Inputs.push_back(std::move(heading));
  m_pendingBookmark.Empty();
}

// The first "outputfolder=" is remembered apart from the current one. With folder A and later
// folder B, a job named by ">x" goes to B, while a job without a name goes to A.
void ControlFileParser::SetFolder(const CStringW& key, const CStringW& folder) {
  if (key == u"inputfolder") {
    m_inputFolder = folder;
    return;
  }
  m_outputFolder = folder;
  if (m_file.FirstOutputFolder.IsEmpty()) m_file.FirstOutputFolder = folder;
}

bool ControlFileParser::TextKeyword(const CStringW& key, const CStringW& raw, const CStringW& stripped, Then& then) {
  then = Then::NextField;
  if (key == u"reportfile") {
    m_file.ReportFilePath = stripped;
  } else if (key == u"tocstyle") {
    m_tocStyle = stripped;
  } else if (key == u"toccoverpages") {
    m_tocCoverPages = stripped;
  } else if (key == u"password") {
    // Stored in the job being built, so outside a block it must stand on the same line as the
    // job's inputs.
    m_current->Password = stripped;
  } else if (key == u"bookmark") {
    m_pendingBookmark = raw;
  } else if (key == u"author" || key == u"subject" || key == u"title" || key == u"keywords") {
    // Properties use the text as written and end the record. A title that holds a comma therefore
    // needs quotation marks, or the part after the comma is a separate field that is not read.
    CStringW text = raw;
    ChangeCase(text, 3);
    CStringW& property = key == u"author"    ? m_settings.Author
                         : key == u"subject" ? m_settings.Subject
                         : key == u"title"   ? m_settings.Title
                                             : m_settings.Keywords;
    property = text;
    then = Then::EndRecord;
  } else if (key == u"script") {
    m_settings.Script = stripped;
    then = Then::EndRecord;
  } else {
    return false;
  }
  return true;
}

void ControlFileParser::ReadScriptFile(const CStringW& path) {
  // Emptied first, so that a file that can't be used doesn't leave an earlier script in force.
  m_settings.Script.Empty();
  ASFileSysItemPropsRec props{};
  bool readable = !path.IsEmpty() && !IsFolder(path) && GetHostItemProps(path, &props);
  // The size comes in two halves: high 1 and low 0 give 4294967296 bytes. Both are zero when the
  // properties were not fetched.
  long long size = (static_cast<long long>(props.fileSizeHigh) << 32) | props.fileSizeLow;
  // The size is checked before anything is read.
  CStringW text, message;
  if (readable && size > kMaxScriptFileBytes) message.Format(u"Script file %s is too large.", path.GetString());
  else if (!readable || !ReadTextFile(path.GetString(), text))
    message.Format(u"Script file %s does not exist.", path.GetString());
  if (!message.IsEmpty()) {
    Error(message);
  } else {
    text.Trim();
    m_settings.Script = text;
  }
}

// True means the key was recognised, even when its value was refused. The pages hold for the next
// input, not for the one before.
bool ControlFileParser::PageKeyword(const CStringW& key, const CStringW& raw, const CStringW& field) {
  if (key == u"pagerange") {
    if (!ParseControlPageRange(raw, m_startPage, m_lastPage))
      Error(Quoted(field) + u": the page range is not of the form first-last (such as 3-7 or {3}-{Last})");
    return true;
  }
  if (key == u"page") {
    if (!ParseControlPage(raw, m_startPage)) Error(Quoted(field) + u": no page is given");
    // One page is a range that starts and ends on it: "page=5" gives first "5" and last "5".
    m_lastPage = m_startPage;
    return true;
  }
  return false;
}

bool ControlFileParser::InputKeyword(const CStringW& key, const CStringW& value, const CStringW& field, Then& then) {
  if (key == u"filepath") {
    then = Inputs(InputKind::FullPath, value, field);
  } else if (key == u"filename") {
    then = Inputs(InputKind::FileName, value, field);
  } else if (key == u"filter") {
    CStringW pattern = value;
    pattern.MakeLower();
    then = Inputs(InputKind::Filter, pattern, field);
  } else {
    return false;
  }
  return true;
}

// A new number keyword needs only a row in the table: its name in lower case, whether the rest of
// the line is read, and what it sets. Most rows pull a low number up instead of refusing it, so
// "duplicate=0" counts as 1 and "tocinsertat=-4" as 0.
bool ControlFileParser::NumberKeyword(const CStringW& key, const CStringW& value, const CStringW& field, Then& then) {
  struct Keyword {
    const char16_t* name;
    Then then;
    std::function<void(int)> set;
  };
  const Keyword keywords[] = {
      {u"pagemode", Then::EndRecord, [this](int n) { m_settings.PageMode = n; }},
      {u"bookmarkindent", Then::NextField, [this](int n) { m_indent = n < 0 ? 0 : n; }},
      {u"bookmarkcase", Then::NextField, [this](int n) { m_bookmarkCase = n; }},
      {u"extractnth", Then::NextField, [this](int n) { m_nth = n < 1 ? 1 : n; }},
      {u"numpagestointerleave", Then::NextField, [this](int n) { m_perInsert = n < 1 ? 1 : n; }},
      {u"tocinsertat", Then::NextField, [this](int n) { m_settings.TocInsertAt = n < 0 ? 0 : n; }},
      {u"duplicate", Then::NextField, [this](int n) { m_repeat = n < 1 ? 1 : n; }},
      {u"copybookmarkstolevel", Then::EndRecord, [this](int n) { m_copyLevel = n; }},
  };
  for (const Keyword& keyword : keywords) {
    if (key != keyword.name) continue;
    then = keyword.then;
    int n = 0;
    if (!ReadWholeNumber(value, n)) {
      Error(Quoted(field) + u": \"" + keyword.name + u"=\" needs a whole number");
    } else if (key == u"pagemode" && (n < 0 || n > 7)) {
      Error(Quoted(field) + u": the page mode must be a number from 0 to 7");
    } else {
      keyword.set(n);
    }
    return true;
  }
  return false;
}

bool ControlFileParser::FlagKeyword(const CStringW& key, const CStringW& value, const CStringW& field, Then& then) {
  struct Keyword {
    const char16_t* name;
    Then then;
    std::function<void(bool)> set;
  };
  // With "oddpagesonly=yes" the subset is 1, and a later "evenpagesonly=no" leaves it at 1.
  // "portfolio=" and "interleavepages=" write the same mode, so the one read last decides.
  const Keyword keywords[] = {
      {u"overwrite", Then::EndRecord, [this](bool yes) { m_file.KeepExistingFiles = !yes; }},
      {u"skipmissing", Then::EndRecord, [this](bool yes) { m_skipMissing = yes; }},
      {u"createtoc", Then::EndRecord, [this](bool yes) { m_settings.CreateToc = yes; }},
      // "no" takes back only the subset that keyword chose.
      {u"evenpagesonly", Then::EndRecord, [this](bool yes) { m_subset = yes ? 2 : (m_subset == 2 ? 0 : m_subset); }},
      {u"oddpagesonly", Then::EndRecord, [this](bool yes) { m_subset = yes ? 1 : (m_subset == 1 ? 0 : m_subset); }},
      {u"report", Then::EndRecord, [this](bool yes) { m_file.CreateReport = yes; }},
      {u"copybookmarks", Then::EndRecord, [this](bool yes) { m_copyBookmarks = yes; }},
      {u"portfolio", Then::EndRecord,
       [this](bool yes) { m_settings.Mode = yes ? MergeMode::Portfolio : MergeMode::Append; }},
      {u"interleavepages", Then::EndRecord,
       [this](bool yes) { m_settings.Mode = yes ? MergeMode::Interleave : MergeMode::Append; }},
      {u"duplicatepagesinterleave", Then::EndRecord, [this](bool yes) { m_settings.DuplicatePages = yes; }},
      {u"padtoeven", Then::NextField, [this](bool yes) { m_settings.PadToEven = yes; }},
      {u"flattenforms", Then::NextField, [this](bool yes) { m_settings.FlattenForms = yes; }},
      {u"renamefields", Then::NextField, [this](bool yes) { m_settings.RenameFields = yes; }},
      {u"subfolders", Then::NextField, [this](bool yes) { m_subfolders = yes; }},
  };
  CStringW lower = value;
  lower.MakeLower();
  // Handled apart from the table because it takes two other words than yes and no.
  if (key == u"sortingorder") {
    then = Then::EndRecord;
    if (lower == u"ascending" || lower == u"descending") m_descending = lower == u"descending";
    else Error(Quoted(field) + u": \"sortingorder=\" takes ascending or descending");
    return true;
  }
  for (const Keyword& keyword : keywords) {
    if (key != keyword.name) continue;
    then = keyword.then;
    if (lower == u"yes" || lower == u"no") keyword.set(lower == u"yes");
    else Error(Quoted(field) + u": \"" + keyword.name + u"=\" takes yes or no");
    return true;
  }
  return false;
}

// Collects the paths first and adds them afterwards, so named files and searches share one way
// into the job. A search that finds nothing adds no input and gives no error.
ControlFileParser::Then ControlFileParser::Inputs(InputKind kind, const CStringW& value, const CStringW& field) {
  CStringArrayW paths;
  switch (kind) {
    case InputKind::Filter:
    case InputKind::Extension: {
      if (value.IsEmpty()) return Then::NextField;
      if (kind == InputKind::Filter) FindFilesByPattern(m_inputFolder, value, paths, m_subfolders);
      else FindFilesRecursive(m_inputFolder, value, paths, m_subfolders);
      // What earlier merges wrote there is not an input.
      RemoveRecordedMergeOutputs(paths);
      // Sorted here so that the merge order comes from the names and "sortingorder=", not from the
      // order in which the search met the files.
      SortStringArrayNatural(paths, m_descending ? 1 : 0);
      break;
    }
    case InputKind::FullPath:
    case InputKind::FileName:
    case InputKind::Bare: {
      if (value.IsEmpty()) return Then::NextField;
      CStringW path = kind == InputKind::FullPath ? value : m_inputFolder + value;
      // The file the job will read: a name without extension means a PDF,
      // unless it names a folder.
      if (GetFileExtension(path).IsEmpty() && !IsFolder(path)) path += u".pdf";
      if (!FileExists(path)) {
        // Gives up the rest of the line as well; inputs the job already has stay in it.
        if (m_skipMissing) return Then::EndRecord;
        CStringW text;
        text.Format(u"File %s does not exist.", path.GetString());
        Error(Quoted(field) + u": " + text);
      }
      paths.Add(path);
      break;
    }
  }
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    AddInput(paths[i]);
    // Files found by "*.ext" share the page settings, which also stay in force for the inputs
    // after them. For the other kinds they go back to the defaults after each input.
    if (kind != InputKind::Extension) ResetInputSettings();
  }
  return Then::NextField;
}

void ControlFileParser::AddInput(const CStringW& path) {
  ControlFileInput entry;
  entry.Path = path;
  // Matters for paths found by a search; Inputs has already completed the named ones.
  if (GetFileExtension(entry.Path).IsEmpty() && !IsFolder(path)) entry.Path += u".pdf";
  entry.FirstPage = m_startPage;
  entry.LastPage = m_lastPage;
  entry.NthPage = m_nth;
  entry.PagesPerInsert = m_perInsert;
  entry.PageSubset = static_cast<signed char>(m_subset);
  entry.CopyBookmarks = m_copyBookmarks;
  entry.CopyBookmarksToLevel = m_copyLevel < 0 ? 0 : m_copyLevel;
  entry.Indent = m_indent;
  // Only the first input after "bookmark=" gets the title. The case is applied now, so a
  // "bookmarkcase=" between the title and the input still counts.
  if (!m_pendingBookmark.IsEmpty()) {
    entry.BookmarkTitle = m_pendingBookmark;
    ChangeCase(entry.BookmarkTitle, m_bookmarkCase);
    m_pendingBookmark.Empty();
  }
  // The cap keeps a mistyped number from filling memory: "duplicate=500" adds 100 entries, each
  // with the same pages and title.
  if (m_repeat > kMaxRepeatCount) m_repeat = kMaxRepeatCount;
  m_current->Inputs.insert(m_current->Inputs.end(), m_repeat, entry);
}

// Must match the members' starting values. Bookmark copying, level, indent and case are left out
// on purpose of the rule that they last from input to input.
void ControlFileParser::ResetInputSettings() {
  m_startPage = u"1";
  m_lastPage = u"Last";
  m_nth = 1;
  m_subset = 0;
  m_repeat = 1;
  m_perInsert = 1;
}

// Does nothing within a block. Elsewhere it takes the job away from m_current, whether or not it
// is kept, so that the next record starts with an empty one.
void ControlFileParser::EndRecord() {
  if (m_inBlock || !m_current) return;
  ControlFileJob job = std::move(*m_current);
  m_current.reset();
  // A line that holds only settings ends here. An output name or password alone on a line outside
  // a block is lost with it and doesn't reach the next line's job.
  if (job.Inputs.empty()) return;
  job.OutputFilePath.Trim();
  if (job.OutputFilePath.IsEmpty()) {
    // Named after the first input file; a leading bookmark heading has none.
    CStringW first;
    for (size_t i = 0; i < job.Inputs.size() && first.IsEmpty(); ++i) first = job.Inputs[i].Path;
    // Without any "outputfolder=" the documents folder, as for ">" names,
    // never the process's working folder.
    const CStringW& folder = m_file.FirstOutputFolder.IsEmpty() ? m_documentsFolder : m_file.FirstOutputFolder;
    // For a first input "in/a.pdf" the output is "a.pdf" in the chosen folder.
    job.OutputFilePath = folder + GetFileNameWithoutExt(first) + u".pdf";
  }
  // Taken when the job ends, so a title that follows the inputs on the same line still counts for
  // this job.
  job.Shared = SharedSettings();
  m_file.Jobs.push_back(std::move(job));
}

// Compares only with the settings of the job before. A thousand jobs in a row with equal settings
// share one object, while settings that go from A to B and back to A make three.
std::shared_ptr<const ControlFileSharedSettings> ControlFileParser::SharedSettings() {
  // The values must stand in the order in which ControlFileSharedSettings declares its fields.
  ControlFileSharedSettings shared{m_settings, m_tocCoverPages, std::nullopt};
  if (!m_tocStyle.IsEmpty() && FileExists(m_tocStyle)) {
    ControlFileTocStyle& style = shared.TocStyle.emplace();
    // The load may replace the cover page file; when it leaves the text empty, the
    // "toccoverpages=" value is put back.
    LoadTocSettings(m_tocStyle, style.Css, style.Header, style.Footer, style.Bookmark, shared.TocCoverPageFile);
    if (shared.TocCoverPageFile.IsEmpty()) shared.TocCoverPageFile = m_tocCoverPages;
  }
  if (!m_shared || !(*m_shared == shared))
    m_shared = std::make_shared<const ControlFileSharedSettings>(std::move(shared));
  return m_shared;
}

}  // namespace

// NumJobs is set after a failure too, and is then 0. File-wide settings read before the error,
// such as the report path, stay in the object.
bool CheckMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors) {
  errors.RemoveAll();
  ControlFileParser parser(file, errors);
  const bool checked = parser.Parse(path);
  file.NumJobs = static_cast<int>(file.Jobs.size());
  return checked;
}

bool ParseMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors) {
  if (!CheckMergeControlFile(file, path, errors)) return false;
  // One maker serves all the jobs, so the default job is saved only once.
  const controlfile::JobMaker maker(file);
  for (const ControlFileJob& job : file.Jobs) file.Commands.push_back(maker.Make(job));
  return true;
}

// The page range travels as text in the two expressions, while the numeric pages get the same
// fixed values for every input.
CCombineEntry ControlFileInput::ToEntry() const {
  CCombineEntry entry;
  entry.InputDocument = Path;
  entry.StartPage = 0;
  entry.LastPage = -1;
  entry.StartPageExpression = FirstPage;
  entry.LastPageExpression = LastPage;
  entry.NthPageFilter = NthPage;
  entry.NumPagesPerInsert = PagesPerInsert;
  entry.PageSubset = PageSubset;
  entry.TransferBookmarks = CopyBookmarks;
  entry.BookmarksCopyToLevel = CopyBookmarksToLevel;
  entry.Indent = Indent;
  // A file without a title is named after itself, "in/a.pdf" giving "a"; a heading has no path and
  // keeps its title even when that is empty.
  entry.BookmarkTitle = BookmarkTitle.IsEmpty() && !Path.IsEmpty() ? GetFileNameWithoutExt(Path) : BookmarkTitle;
  return entry;
}

namespace controlfile {

// Takes a copy of the default job and the time limit, so later changes to the file object don't
// reach jobs made by this maker.
JobMaker::JobMaker(const CMergeControlFile& file) : m_defaults(ASCabNew()), m_scriptTimeLimit(file.ScriptTimeLimit) {
  file.DefaultCommand.SaveToCab(m_defaults.get());
}

// Each call builds a fresh command from the saved defaults and then lays the job's values over it.
// The job's Shared must be set, as EndRecord does.
std::unique_ptr<MergeCommand> JobMaker::Make(const ControlFileJob& job) const {
  std::unique_ptr<MergeCommand> command = MergeCommand::CreateFromCab(m_defaults.get());
  for (const ControlFileInput& input : job.Inputs) command->Inputs.Add(input.ToEntry());
  command->Output.OutputFilePath = job.OutputFilePath;
  if (job.Password) {
    command->Output.Security.m_passwordProtect = true;
    command->Output.Security.m_password = *job.Password;
  }
  const ControlFileSharedSettings& shared = *job.Shared;
  const ControlFileJobSettings& settings = shared.Settings;
  command->Pages.Mode = settings.Mode;
  command->Pages.FlattenForms = settings.FlattenForms;
  command->Pages.RenameFormFields = settings.RenameFields;
  command->Pages.PadToEvenPages = settings.PadToEven;
  command->Pages.DuplicatePages = settings.DuplicatePages;
  command->Bookmarks.PageMode = static_cast<short>(settings.PageMode);
  command->Contents.CreateTOC = settings.CreateToc;
  command->Contents.TOCInsertAt = settings.TocInsertAt;
  // Replaces the default job's cover page even with an empty text, whereas the look of the
  // contents pages is replaced only when a style file was read.
  command->Contents.TOCCoverPageFile = shared.TocCoverPageFile;
  if (shared.TocStyle) {
    command->Contents.TOCCSS = shared.TocStyle->Css;
    command->Contents.TOCHeader = shared.TocStyle->Header;
    command->Contents.TOCFooter = shared.TocStyle->Footer;
    command->Contents.TOCBookmark = shared.TocStyle->Bookmark;
  }
  command->Output.Properties.m_title = settings.Title;
  command->Output.Properties.m_author = settings.Author;
  command->Output.Properties.m_subject = settings.Subject;
  command->Output.Properties.m_keywords = settings.Keywords;
  // An empty script switches the script off, even if the default job has one.
  command->Output.RunScript = !settings.Script.IsEmpty();
  command->Output.JavaScript = settings.Script;
  command->Output.ScriptTimeLimit = m_scriptTimeLimit;
  return command;
}

}  // namespace controlfile

bool ParseControlPageRange(const CStringW& value, CStringW& startPage, CStringW& lastPage) {
  CStringW* pages[2] = {&startPage, &lastPage};
  // Braces are optional and not part of the result: "{3}-{Last}" gives "3" and "Last", just as
  // "3-7" gives "3" and "7".
  if (CapturedPage(value, u"\\{?([^\\n{}]+)\\}?-\\{?([^\\n{}]+)\\}?", 2, pages)) return true;
  startPage = u"1";
  lastPage = u"Last";
  return false;
}

bool ParseControlPage(const CStringW& value, CStringW& startPage) {
  // With one group the second pointer is never used, so it may be null.
  CStringW* pages[2] = {&startPage, nullptr};
  if (CapturedPage(value, u"\\{?([^\\n{}]+)\\}?", 1, pages)) return true;
  startPage = u"1";
  return false;
}
