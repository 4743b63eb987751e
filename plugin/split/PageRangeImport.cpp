/*
 * Reads a text file into a list of output documents, one line at a time: the line reader hands
 * over a trimmed line, the classifier names its kind and value, and a switch acts on it.
 * Properties gather in one pending info that is copied into each document as it starts, so the
 * order of lines matters. Range lines go to the document started last. The two text-search
 * defaults leave through process-wide setters instead of the result. A separate function turns an
 * info and its ranges into the group a split works on.
 */
#include "split/PageRangeImport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "selection/PageRangeGrammar.h"
#include "win/FsPath.h"

namespace {

// Holds both line-end characters, so the newline getline keeps, and a carriage return before it,
// go with the blanks.
const char kWhiteSpace[] = " \t\r\n\v\f";
// A line longer than this is no page-range list anyone typed: it is read
// past and counts as an empty line.
constexpr ssize_t kMaxLineBytes = 16 << 20;

void Trim(CStringA& text) { text.Trim(kWhiteSpace); }

}  // namespace

// The buffer outlives Close because getline reuses it for the next file; it is freed only here.
CImportFileLines::~CImportFileLines() {
  Close();
  std::free(m_buffer);
}

// Closes an earlier file first, so one object can read several files in turn. After a failure
// m_file is null and Next reports the end at once.
bool CImportFileLines::Open(const CStringW& path) {
  Close();
  if (path.IsEmpty()) return false;
  // A regular file only: a FIFO would hold the run.
  int fd = OpenRegularFile(FsPathFromWin(path), O_RDONLY);
  if (fd < 0) return false;
  m_file = fdopen(fd, "r");
  if (!m_file) {
    // Only a successful fdopen takes over the descriptor; until then it has to be closed by hand.
    close(fd);
    return false;
  }
  return true;
}

bool CImportFileLines::Next(CStringA& line) {
  line.Empty();
  if (!m_file) return false;
  // getline grows its buffer to the whole line: a long line is one line,
  // never pieces that would cut a page number in two.
  ssize_t length = getline(&m_buffer, &m_capacity, m_file);
  // Negative at the end of the file and also on a read error; both end the reading.
  if (length < 0) return false;
  // The line was emptied above, so the caller sees an empty line and goes on with the next one.
  // The limit also keeps the cast to int below in range.
  if (length > kMaxLineBytes) return true;
  // A NUL byte ends the text of a line.
  line = CStringA(m_buffer, static_cast<int>(strnlen(m_buffer, static_cast<size_t>(length))));
  Trim(line);
  return true;
}

void CImportFileLines::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// Keywords are tried in table order, not in their order on the line, and one line gives one value.
// "Title=", tab, "Annual Report", tab, "Author=Bo" skips the first tab, stops at the second and
// yields the title "Annual Report"; the author is not read.
ImportLineKind ClassifyImportLine(const CStringA& line, CStringA& value) {
  value.Empty();
  if (line.IsEmpty()) return ImportLineEmpty;
  if (line.Left(2) == "//" || line[0] == '|') return ImportLineComment;
  static const struct {
    const char* keyword;
    ImportLineKind kind;
  } kKeywords[] = {
      {"Document=", ImportLineDocument},
      {"Title=", ImportLineTitle},
      {"Keywords=", ImportLineKeywords},
      {"Subject=", ImportLineSubject},
      {"Author=", ImportLineAuthor},
      {"DefaultMatchCase=", ImportLineDefaultMatchCase},
      {"DefaultMatchWholeWords=", ImportLineDefaultMatchWholeWords},
  };
  for (const auto& k : kKeywords) {
    int at = line.Find(k.keyword);
    if (at < 0) continue;
    int start = at + static_cast<int>(std::strlen(k.keyword));
    while (start < line.GetLength() && line[start] == '\t') ++start;
    int end = line.Find('\t', start);
    CStringA found = end < 0 ? line.Mid(start) : line.Mid(start, end - start);
    Trim(found);
    // The next keywords still get their chance; if none has a value, the line is taken for page
    // ranges.
    if (found.IsEmpty()) continue;
    value = found;
    return k.kind;
  }
  return ImportLinePageRanges;
}

bool ReadPageRangeImportFile(const CStringW& path, CImportedOutputDocumentArray& documents) {
  CImportFileLines lines;
  if (!lines.Open(path)) return false;
  COutputDocumentInfo pending;
  // An index and not a pointer, since adding a document may move the array's elements. It stays -1
  // until the first document starts.
  INT_PTR current = -1;
  CStringA line, value;
  while (lines.Next(line)) {
    switch (ClassifyImportLine(line, value)) {
      case ImportLineDocument: {
        pending.Name = ToWide(value);
        pending.CustomName = true;
        CImportedOutputDocument document;
        // A copy, so later property lines leave this document alone. Title=A, Document=x, Title=B,
        // Document=y gives x the title A and y the title B.
        document.Info = pending;
        current = documents.Add(document);
        break;
      }
      case ImportLineTitle:
        pending.Title = value;
        pending.OverwriteProperties = true;
        break;
      case ImportLineKeywords:
        pending.Keywords = value;
        pending.OverwriteProperties = true;
        break;
      case ImportLineSubject:
        pending.Subject = value;
        pending.OverwriteProperties = true;
        break;
      case ImportLineAuthor:
        pending.Author = value;
        pending.OverwriteProperties = true;
        break;
      case ImportLineDefaultMatchCase:
        // "yes" in upper or lower case turns the default on and other values turn it off; the
        // second default is passed back unchanged.
        SetPageRangeImportDefaults(value.CompareNoCase("yes") == 0, GetPageRangeImportWholeWords());
        break;
      case ImportLineDefaultMatchWholeWords:
        SetPageRangeImportDefaults(GetPageRangeImportMatchCase(), value.CompareNoCase("yes") == 0);
        break;
      case ImportLinePageRanges: {
        CRangeOfPagesList ranges;
        CStringArrayW errors;
        // The line's bytes are the file's UTF-8 text.
        if (!ParsePageRanges(ranges, ToWide(line), u",", errors)) break;
        // Ranges before the first "Document=" line need a document to go to. This happens at most
        // once per file, as later range lines find current set.
        if (current < 0) {
          // A document the caller names automatically.
          pending.Name.Empty();
          pending.CustomName = false;
          CImportedOutputDocument document;
          document.Info = pending;
          current = documents.Add(document);
        }
        documents[current].Ranges.Append(ranges);
        break;
      }
      case ImportLineEmpty:
      case ImportLineComment: break;
    }
  }
  return true;
}

void GroupFromOutputDocumentInfo(const COutputDocumentInfo& info, const CRangeOfPagesList& ranges,
                                 CGroupOfPageRanges& group) {
  // Without a custom name the group's own file name fields stay untouched.
  if (info.CustomName) {
    group.FilenameW = info.Name;
    group.FilenameTypedInDialog = info.NameTypedInDialog;
  }
  group.SetEmailEnabled(info.EmailEnabled);
  group.SetEmailDialog(info.EmailDialog);
  group.SetEmailTo(info.EmailTo);
  group.SetEmailCc(info.EmailCc);
  group.SetEmailBcc(info.EmailBcc);
  group.SetEmailSubject(info.EmailSubject);
  group.SetEmailBody(info.EmailBody);
  group.SetOverwriteProps(info.OverwriteProperties);
  group.SetPropTitle(info.Title);
  group.SetPropAuthor(info.Author);
  group.SetPropSubject(info.Subject);
  group.SetPropKeywords(info.Keywords);
  // Adds to the ranges the group already has, so pass a fresh group to get just these.
  group.Ranges.Append(ranges);
}
