// The one writer of the HTML processing reports: a fixed head, a heading
// and a block of facts about the run, then whatever the operation writes.
// A report can be reopened to append a further block.
#pragma once

#include <initializer_list>

#include "base/CString.h"
#include "common/TextFile.h"
#include "mfc/Collections.h"

// Text escaped for report mark-up: letters and digits (by Unicode) and
// "?,!+-[]. \"'():" stay, every other character becomes "&#N;" with its
// code point.
CStringW TextToHtml(const CStringW& text);

// The facts every report and the processing report start with: the
// current local time ("%c"), the user's and the computer's names, the
// host's version and the plug-in's build date.
struct ReportFacts {
  CStringW m_date;
  CStringW m_user;
  CStringW m_computer;
  CStringW m_hostVersion;  // "major.minor"
  CStringW m_buildDate;
};
ReportFacts GetReportFacts();

// A write that fails (a full disk, a file size limit) does not throw: the
// report is closed and left unplaced, the rest of the report's writes do
// nothing, and Close answers 0 with the reason in LastError, so a run that
// asked for a report can say it was not written, and why.
class CHtmlReportFile : public CTextFileWrite {
 public:
  CHtmlReportFile() = default;
  ~CHtmlReportFile();

  BOOL Create(const char16_t* path, const char16_t* title, const char16_t* heading);
  BOOL Reopen(const char16_t* path, const char16_t* heading);
  int Close() override;
  void Flush();
  void Write(const char16_t* text);
  BOOL IsOpen() const { return CTextFileWrite::IsOpen(); }
  bool IsAppending() const { return m_appending; }

  BOOL WriteRule();
  BOOL WriteSection(const char16_t* text);
  BOOL WriteMessage(const char16_t* text);
  BOOL WriteError(const char16_t* text);
  BOOL WriteParagraph(const char16_t* text);
  BOOL WriteValue(const char16_t* label, const char16_t* value);
  BOOL WriteNumber(const char16_t* label, int number);
  BOOL WriteNumberedList(const CStringArrayW& items);
  BOOL WriteBulletList(const CStringArrayW& items);
  BOOL WriteRaw(const char16_t* text);
  BOOL BeginTable(const CStringArrayW& headers, const char16_t* className);
  BOOL BeginRow();
  BOOL WriteCell(const char16_t* text);
  BOOL WriteHeaderCell(const char16_t* text, const char16_t* className);
  BOOL EndRow();
  BOOL EndTable();

 private:
  void WriteHeadingBlock(const char16_t* heading);
  BOOL WriteList(const char16_t* open, const CStringArrayW& items, const char16_t* close);
  // Writes the format with each %s replaced by the next escaped text.
  BOOL WriteEscaped(const char16_t* format, std::initializer_list<const char16_t*> texts);

  bool m_appending = false;
};
