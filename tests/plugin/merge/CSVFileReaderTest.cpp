// Records of delimited text files: fields, quoting, blank lines, the line
// each record starts on, and a quote left open at the end of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MergeTestSupport.h"
#include "TestSupport.h"
#include "merge/CSVFileReader.h"

namespace {

// One record copied out of the reader, with its fields as narrow text. ReadAll collects these and
// Describe joins them into one string, so a test can compare a whole file in a single expectation.
struct Record {
  int line;
  std::vector<std::string> fields;
};

// The content is a std::string because UTF-16 text holds zero bytes, where a C string would end.
std::string FileWith(const testsupport::TempDir& dir, const std::string& bytes) {
  std::string path = dir / "list.csv";
  testsupport::WriteFile(path, bytes);
  return path;
}

// Every record from the first one, as field texts with their lines; the
// open-quote line (0 when none) after the last read.
std::vector<Record> ReadAll(CCSVFileReader& reader, int& openQuoteLine) {
  std::vector<Record> records;
  CStringArrayW fields;
  openQuoteLine = 0;
  for (;;) {
    bool read = reader.ReadFields(fields);
    if (reader.UnclosedQuote()) openQuoteLine = reader.GetUnclosedQuoteLine();
    if (!read) break;
    Record record{reader.GetRecordLine(), {}};
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) record.fields.push_back(ToNarrow(fields[i]).GetString());
    records.push_back(record);
    if (openQuoteLine) break;
  }
  return records;
}

std::string Describe(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    out += std::to_string(r.line) + ":";
    // The brackets keep empty fields visible: the line "a," becomes 1:[a][] and a lone comma [][].
    for (const std::string& f : r.fields) out += "[" + f + "]";
    out += "\n";
  }
  return out;
}

TEST(CSVFileReaderTest, RecordsFieldsAndTheirLines) {
  struct Case {
    const char* text;
    const char* records;
    int openQuoteLine;
  } cases[] = {
      {"a,b", "1:[a][b]\n", 0},
      {"a,\r\n,", "1:[a][]\n2:[][]\n", 0},
      {"a\n\n\r\nb\n", "1:[a]\n4:[b]\n", 0},
      {"\"x,y\",\"say \"\"hi\"\"\"", "1:[x,y][say \"hi\"]\n", 0},
      {"ab\"c,d\"e,f", "1:[abc,de][f]\n", 0},
      // A quoted line break, a blank line inside quotes, then the next
      // record on the line after them.
      {"\"x\n\ny\",z\nw", "1:[x\n\ny][z]\n4:[w]\n", 0},
      {"a,b\nc,\"d\ne,f\ng", "1:[a][b]\n2:[c]\n", 2},
      {"a\n\"open", "1:[a]\n", 2},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    CCSVFileReader reader;
    ASSERT_TRUE(reader.Open(ToWide(CStringA(FileWith(dir, c.text).c_str())), u','));
    // Open has already taken the first record as the header, so without the rewind ReadAll would
    // start at the second record.
    ASSERT_TRUE(reader.Rewind());
    int openQuote = 0;
    EXPECT_EQ(Describe(ReadAll(reader, openQuote)), c.records) << c.text;
    EXPECT_EQ(openQuote, c.openQuoteLine) << c.text;
  }
}

TEST(CSVFileReaderTest, OpenTakesTheHeaderAndRewindGivesItBack) {
  testsupport::TempDir dir;
  CCSVFileReader reader;
  EXPECT_FALSE(reader.Open(ToWide(CStringA((dir / "none.csv").c_str())), u','));
  EXPECT_FALSE(reader.ReadHeader());
  ASSERT_TRUE(reader.Open(ToWide(CStringA(FileWith(dir, "h1;h2\nx;y\n").c_str())), u';'));
  ASSERT_EQ(reader.GetHeader().GetSize(), 2);
  EXPECT_EQ(reader.GetHeader()[1], CStringW(u"h2"));
  CStringArrayW fields;
  ASSERT_TRUE(reader.ReadFields(fields));
  EXPECT_EQ(reader.GetRecordIndex(), 0);
  EXPECT_EQ(reader.GetRecordLine(), 2);
  EXPECT_EQ(fields[0], CStringW(u"x"));
  EXPECT_FALSE(reader.ReadFields(fields));
  ASSERT_TRUE(reader.Rewind());
  EXPECT_EQ(reader.GetHeader().GetSize(), 0);
  ASSERT_TRUE(reader.ReadFields(fields));
  EXPECT_EQ(reader.GetRecordLine(), 1);
  EXPECT_EQ(fields[0], CStringW(u"h1"));
}

TEST(CSVFileReaderTest, Utf16FileWithByteOrderMark) {
  testsupport::TempDir dir;
  std::string bytes = mergetest::Utf16Bytes("caf\xC3\xA9,\"a,b\"\r\n\r\n\xE6\x97\xA5\xE6\x9C\xAC", false);
  CCSVFileReader reader;
  ASSERT_TRUE(reader.Open(ToWide(CStringA(FileWith(dir, bytes).c_str())), u','));
  reader.Rewind();
  int openQuote = 0;
  EXPECT_EQ(Describe(ReadAll(reader, openQuote)), "1:[caf\xC3\xA9][a,b]\n3:[\xE6\x97\xA5\xE6\x9C\xAC]\n");
}

}  // namespace
