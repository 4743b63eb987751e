// Text files: encodings by byte-order mark, line splitting, appending,
// characters outside the Basic Multilingual Plane, failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/TextFile.h"
#include "win/WinError.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

CStringW W(const std::string& utf8) { return ToWide(CStringA(utf8)); }

std::vector<std::u16string> ReadLines(const std::string& path) {
  std::vector<std::u16string> lines;
  CTextFileRead file;
  EXPECT_TRUE(file.Open(W(path)));
  CStringW line;
  while (file.ReadLine(line)) lines.push_back(line.GetStdString());
  return lines;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(TextFileRead, EncodingsAndLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    int encoding;
    std::vector<std::u16string> lines;
  };
  const std::vector<Case> cases = {
      {"utf-8 bom, CR LF", Bytes({0xEF, 0xBB, 0xBF, 'A', 0x0D, 0x0A, 'B'}), 3, {u"A", u"B"}},
      {"trailing line end gives an empty line",
       Bytes({0xEF, 0xBB, 0xBF, 'A', 0x0D, 0x0A, 'B', 0x0D, 0x0A}),
       3,
       {u"A", u"B", u""}},
      {"utf-16 be", Bytes({0xFE, 0xFF, 0, 'x', 0x20, 0xAC, 0, 0x0A, 0, 'y'}), 1, {u"x\u20AC", u"y"}},
      {"utf-16 le", Bytes({0xFF, 0xFE, 'x', 0, 0xAC, 0x20, 0x0D, 0, 'y', 0}), 2, {u"x\u20AC", u"y"}},
      {"EF BB without BF is ANSI from byte 0", Bytes({0xEF, 0xBB, 'Z'}), 0, {u"\uFFFDZ"}},
      {"ansi is utf-8, lone CR and LF", "caf\xC3\xA9\rb\n\nc", 0, {u"caf\u00E9", u"b", u"", u"c"}},
      {"empty file is one empty line", "", 0, {u""}},
      // A four-byte character becomes its surrogate pair, not three
      // replacement characters.
      {"emoji in utf-8", Bytes({0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80, '!'}), 3, {u"\U0001F600!"}},
      // A broken sequence costs one U+FFFD, never the valid byte after it.
      {"broken sequences",
       Bytes({0xEF, 0xBB, 0xBF, 0xE2, 0x82, 'A', 0x80, 'B', 0xC0, 0xAF, 0xED, 0xA0, 0x80}),
       3,
       {u"\uFFFDA\uFFFDB\uFFFD\uFFFD\uFFFD"}},
      {"sequence cut by the end", Bytes({0xEF, 0xBB, 0xBF, 'A', 0xE2, 0x82}), 3, {u"A\uFFFD"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "t.txt";
    WriteFile(path, c.bytes);
    CTextFileRead file;
    ASSERT_TRUE(file.Open(W(path)));
    EXPECT_EQ(file.GetEncoding(), c.encoding);
    EXPECT_EQ(ReadLines(path), c.lines);
    EXPECT_EQ(ReadFile(path), c.bytes);  // reading never changes the file
  }
}

TEST(TextFileRead, LongLinesNarrowLinesRewindAndAll) {
  TempDir dir;
  std::string path = dir / "long.txt";
  std::string longLine(3000, 'q');
  WriteFile(path, Bytes({0xEF, 0xBB, 0xBF}) + longLine + "\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\nend");
  CTextFileRead file;
  ASSERT_TRUE(file.Open(W(path)));
  ASSERT_TRUE(file.IsOpen());
  CStringA narrow;
  ASSERT_TRUE(file.ReadLineA(narrow));
  EXPECT_EQ(narrow.GetStdString(), longLine);
  ASSERT_TRUE(file.ReadLineA(narrow));
  EXPECT_EQ(narrow.GetStdString(), "\xE6\x97\xA5\xE6\x9C\xAC");
  file.Rewind();
  CStringW all;
  ASSERT_TRUE(file.ReadAllText(all, u"|"));
  EXPECT_EQ(all, W(longLine + "|\xE6\x97\xA5\xE6\x9C\xAC|end"));
  EXPECT_TRUE(file.IsEof());
  CStringW line;
  EXPECT_FALSE(file.ReadLine(line));

  CStringW text = u"stale";
  ASSERT_TRUE(ReadTextFile(W(path), text));
  EXPECT_EQ(text, W(longLine + "\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\nend"));
}

TEST(TextFileRead, OpenFailures) {
  TempDir dir;
  CTextFileRead file;
  EXPECT_FALSE(file.Open(W(dir / "missing.txt")));
  EXPECT_TRUE(file.IsEof());
  CStringW line;
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_FALSE(file.Open(W(dir.path())));  // a folder is not a text file
  CStringW all;
  EXPECT_FALSE(file.ReadAllText(all));
  CStringW text = u"stale";
  EXPECT_FALSE(ReadTextFile(W(dir / "missing.txt"), text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(TextFileRead, ReadTextFileChoiceOtherThanFourReadsUtf8) {
  TempDir dir;
  std::string path = dir / "a.txt";
  WriteFile(path, "\xC3\xA9t\xC3\xA9");
  CStringW text;
  ASSERT_TRUE(ReadTextFile(W(path), text, 0));
  EXPECT_EQ(text, CStringW(u"\u00E9t\u00E9"));
}

TEST(TextFileWrite, EncodingsOfTheEuroSign) {
  struct Case {
    int encoding;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {0, Bytes({0xE2, 0x82, 0xAC, 0x0D, 0x0A})},
      {1, Bytes({0xFE, 0xFF, 0x20, 0xAC, 0x00, 0x0D, 0x00, 0x0A})},
      {2, Bytes({0xFF, 0xFE, 0xAC, 0x20, 0x0D, 0x00, 0x0A, 0x00})},
      {3, Bytes({0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0xAC, 0x0D, 0x0A})},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    std::string path = dir / "e.txt";
    {
      CTextFileWrite file(W(path), c.encoding);
      ASSERT_TRUE(file.IsOpen());
      file.WriteLine(u"\u20AC");
    }
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
}

// Long texts in UTF-8 and both UTF-16 byte orders, across the writer's
// chunks and its buffer: UTF-16 keeps every unit as it stands (a pair
// outside the basic plane, a lone half), UTF-8 encodes the pair as one
// character and the lone half as U+FFFD.
TEST(TextFileWrite, TextsLongerThanTheBufferKeepEveryCharacter) {
  struct Piece {
    std::u16string text;
    std::string utf8;
  };
  const Piece plain{u"row 0123456789 ", "row 0123456789 "};
  const Piece odd{u"\U0001F600\u00E9\xD800 ", Bytes({0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9, 0xEF, 0xBF, 0xBD, 0x20})};
  std::vector<const Piece*> pieces;
  for (int i = 0; i < 2700; ++i) pieces.push_back(i % 7 == 3 ? &odd : &plain);
  std::u16string text;
  for (const Piece* piece : pieces) text += piece->text;
  for (int encoding : {1, 2, 3}) {
    SCOPED_TRACE(encoding);
    TempDir dir;
    std::string path = dir / "long.txt";
    {
      CTextFileWrite file(W(path), encoding);
      ASSERT_TRUE(file.IsOpen());
      file.Write(text.c_str());
      file.Write(text.c_str());
    }
    std::string expected = encoding == 1   ? Bytes({0xFE, 0xFF})
                           : encoding == 2 ? Bytes({0xFF, 0xFE})
                                           : Bytes({0xEF, 0xBB, 0xBF});
    for (int pass = 0; pass < 2; ++pass) {
      if (encoding == 3) {
        for (const Piece* piece : pieces) expected += piece->utf8;
        continue;
      }
      for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        expected += encoding == 1 ? std::string{high, low} : std::string{low, high};
      }
    }
    EXPECT_EQ(ReadFile(path), expected);
  }
}

TEST(TextFileWrite, OutsideTheBasicPlaneRoundTripsAsValidUtf8) {
  TempDir dir;
  std::string path = dir / "emoji.txt";
  const char16_t* text = u"\U0001F600 caf\u00E9 \u65E5\u672C";
  {
    CTextFileWrite file(W(path), 3);
    // A pair split across two calls still makes one character.
    file.Write(u"\U0001F600");
    file.Write(std::u16string(text).substr(2).c_str());
    file.Write(u" \U0001F389");
    EXPECT_FALSE(file.UsedDefaultChar());
  }
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF\xF0\x9F\x98\x80 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89");
  CStringW back;
  ASSERT_TRUE(ReadTextFile(W(path), back));
  EXPECT_EQ(back, CStringW(std::u16string(text) + u" \U0001F389"));

  // A lone surrogate has no UTF-8 form: it becomes U+FFFD and is noted.
  std::u16string lone = u"a";
  lone += char16_t(0xD83D);
  lone += u"b";
  CTextFileWrite file(W(path), 0);
  file.Write(lone.c_str());
  EXPECT_TRUE(file.UsedDefaultChar());
  file.Close();
  EXPECT_EQ(ReadFile(path),
            "a\xEF\xBF\xBD"
            "b");

  // In UTF-8 the U+FFFD of a lone half stands where the half stood, also
  // before a run of ASCII and when the half ends one call of several.
  struct Case {
    std::vector<std::u16string> writes;
    std::string bytes;
  };
  const std::u16string high(1, char16_t(0xD83D)), low(1, char16_t(0xDE00));
  const Case cases[] = {
      {{u"a" + high + u"bc"},
       "a\xEF\xBF\xBD"
       "bc"},
      {{u"a" + low + u"bc"},
       "a\xEF\xBF\xBD"
       "bc"},
      {{high + high + low + u"x"}, "\xEF\xBF\xBD\xF0\x9F\x98\x80x"},
      {{u"a" + high, u"bc"},
       "a\xEF\xBF\xBD"
       "bc"},
      {{u"a" + high, low + u"b"},
       "a\xF0\x9F\x98\x80"
       "b"},
  };
  for (const Case& c : cases) {
    {
      CTextFileWrite utf8(W(path), 3);
      for (const std::u16string& part : c.writes) utf8.Write(part.c_str());
    }
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF" + c.bytes) << c.bytes;
  }
}

TEST(TextFileWrite, AppendWritesTheByteOrderMarkOnlyToAnEmptyFile) {
  TempDir dir;
  std::string full = dir / "full.txt";
  std::string empty = dir / "empty.txt";
  WriteFile(full, Bytes({0xEF, 0xBB, 0xBF, 'a'}));
  WriteFile(empty, "");
  for (const std::string& path : {full, empty}) {
    CTextFileWrite file(W(path), 3, CTextFileWrite::Mode::AppendLog);
    ASSERT_TRUE(file.IsOpen());
    file.Write(u"b");
  }
  EXPECT_EQ(ReadFile(full), Bytes({0xEF, 0xBB, 0xBF, 'a', 'b'}));
  EXPECT_EQ(ReadFile(empty), Bytes({0xEF, 0xBB, 0xBF, 'b'}));
  // Appending to a missing file creates it.
  {
    CTextFileWrite file(W(dir / "new.txt"), 2, CTextFileWrite::Mode::AppendLog);
    file.Write(u"c");
  }
  EXPECT_EQ(ReadFile(dir / "new.txt"), Bytes({0xFF, 0xFE, 'c', 0}));
  // Without append the file is emptied first.
  {
    CTextFileWrite file(W(full), 0);
    file.Write(u"z");
  }
  EXPECT_EQ(ReadFile(full), "z");
}

TEST(TextFileWrite, BuffersLargeOutputAndSeeks) {
  TempDir dir;
  std::string path = dir / "big.txt";
  std::string expected;
  {
    CTextFileWrite file(W(path), 0);
    for (int i = 0; i < 500; ++i) {
      file.WriteLine(u"0123456789");
      expected += "0123456789\r\n";
    }
    file.Flush();
    EXPECT_TRUE(file.Seek(0, FILE_BEGIN));
    file.Write(u"X");
    expected[0] = 'X';
  }
  EXPECT_EQ(ReadFile(path), expected);
}

// Rows that follow a flush closely wait in the buffer; once the interval
// has passed since the last flush the next one writes them, and closing
// writes whatever still waits.
TEST(TextFileWrite, FlushIfDueWritesOnlyOnceTheIntervalHasPassed) {
  TempDir dir;
  std::string path = dir / "rows.csv";
  const int hour = 3600 * 1000;
  // A log, so that what reaches the file can be read under its name.
  CTextFileWrite file(W(path), 0, CTextFileWrite::Mode::AppendLog);
  file.WriteLine(u"a,1");
  EXPECT_TRUE(file.FlushIfDue(0));
  EXPECT_EQ(ReadFile(path), "a,1\r\n");
  file.WriteLine(u"b,2");
  EXPECT_FALSE(file.FlushIfDue(hour));
  EXPECT_EQ(ReadFile(path), "a,1\r\n");
  EXPECT_TRUE(file.FlushIfDue(0));
  EXPECT_EQ(ReadFile(path), "a,1\r\nb,2\r\n");
  // Nothing waiting: nothing to write, due or not.
  EXPECT_FALSE(file.FlushIfDue(0));
  file.WriteLine(u"c,3");
  EXPECT_FALSE(file.FlushIfDue(hour));
  file.Close();
  EXPECT_EQ(ReadFile(path), "a,1\r\nb,2\r\nc,3\r\n");
}

TEST(TextFileWrite, OpenFailureAndWriteFailure) {
  TempDir dir;
  CTextFileWrite bad(W(dir / "no/such/f.txt"), 3);
  EXPECT_FALSE(bad.IsOpen());
  bad.Write(u"ignored");  // nothing open: nothing happens
  EXPECT_EQ(bad.Close(), 0);

  // A full device: the failed write closes the file and throws.
  CTextFileWrite full(u"/dev/full", 0);
  ASSERT_TRUE(full.IsOpen());
  full.Write(u"x");
  try {
    full.Flush();
    ADD_FAILURE() << "no exception";
  } catch (const CTextFileException& e) {
    EXPECT_EQ(e.GetError(), static_cast<DWORD>(ERROR_DISK_FULL));
  }
  EXPECT_FALSE(full.IsOpen());
}

TEST(TextFileWrite, PathLongerThan260Characters) {
  TempDir dir;
  std::string folder = dir.path();
  for (int i = 0; i < 3; ++i) folder += "/" + std::string(100, char('a' + i)) + "\xC3\xA9";
  std::filesystem::create_directories(folder);
  std::string path = folder + "/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt";
  ASSERT_GT(path.size(), 300u);
  // The plug-in's own form: backslashes.
  CStringW winPath = W(path);
  winPath.Replace(u'/', u'\\');
  {
    CTextFileWrite file(winPath, 3);
    ASSERT_TRUE(file.IsOpen());
    file.WriteLine(u"long");
  }
  CStringW text;
  ASSERT_TRUE(ReadTextFile(winPath, text));
  EXPECT_EQ(text, CStringW(u"long\r\n"));
}

// What stands under the name: a whole file replaces a symbolic link, a FIFO
// or an older file (which keeps its permissions) once it is closed, and
// never writes through; an appending writer refuses a link and a FIFO.
TEST(TextFileWrite, NeverWritesThroughWhatStandsUnderTheName) {
  TempDir dir;
  const std::string target = dir / "thesis.txt";
  WriteFile(target, "a user's thesis\n");
  struct Case {
    const char* what;
    CTextFileWrite::Mode mode;
    bool opens;
  } cases[] = {{"a new file over a link", CTextFileWrite::Mode::WholeFile, true},
               {"appending through a link", CTextFileWrite::Mode::AppendLog, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool append = c.mode == CTextFileWrite::Mode::AppendLog;
    const std::string path = dir / (std::string(append ? "append" : "new") + ".txt");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    {
      CTextFileWrite file;
      EXPECT_EQ(file.Open(W(path), CTextFileBase::ASCII, c.mode), c.opens);
      file.Write(u"ours");
    }
    EXPECT_EQ(ReadFile(target), "a user's thesis\n");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), c.opens);
    if (c.opens) {
      EXPECT_EQ(ReadFile(path), "ours");
    }
  }

  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(CTextFileWrite(W(fifo), CTextFileBase::ASCII, CTextFileWrite::Mode::AppendLog).IsOpen());
  {
    CTextFileWrite file(W(fifo), CTextFileBase::ASCII);
    file.Write(u"ours");
  }
  EXPECT_EQ(ReadFile(fifo), "ours");

  const std::string kept = dir / "kept.txt";
  WriteFile(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  {
    CTextFileWrite file(W(kept), CTextFileBase::ASCII);
    file.Write(u"new");
    file.Flush();
    EXPECT_EQ(ReadFile(kept), "old") << "the old file stands whole under the name while the new one is written";
  }
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(kept), "new");
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".folinar-"), std::string::npos) << e.path();
}

// A whole file reaches its name only when closed: a process killed while
// writing it, or a write that fails (here the file-size limit), leaves the
// old file whole under the name and no half file beside it; a log killed
// the same way keeps what was flushed to it.
TEST(TextFileWrite, KilledOrFailedWholeFileLeavesTheOldOne) {
  enum How { Killed, WriteFails };
  struct Case {
    const char* what;
    How how;
    CTextFileWrite::Mode mode;
    std::string after;
  } cases[] = {
      {"killed whole file", Killed, CTextFileWrite::Mode::WholeFile, "old report, whole\n"},
      {"failed whole file", WriteFails, CTextFileWrite::Mode::WholeFile, "old report, whole\n"},
      {"killed log", Killed, CTextFileWrite::Mode::AppendLog, "old report, whole\nnew rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "report.htm";
    WriteFile(path, "old report, whole\n");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.how == WriteFails) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
          100, 100
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      CTextFileWrite file(W(path), CTextFileBase::ASCII, c.mode);
      if (!file.IsOpen()) ::_exit(2);
      file.Write(u"new rows");
      file.Flush();
      if (c.how == Killed) ::raise(SIGKILL);
      try {
        for (int i = 0; i < 1000; ++i) file.Write(u"a row of a report that will not fit the limit\n");
        file.Close();
      } catch (const CTextFileException&) {
        ::_exit(file.IsOpen() ? 4 : 0);
      }
      ::_exit(3);  // the write did not fail
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.how == Killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(ReadFile(path), c.after);
    size_t others = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      others += e.path().filename() != "report.htm" && c.how == WriteFails;
    EXPECT_EQ(others, 0u) << "a failed write left its temporary behind";
  }
}

}  // namespace
