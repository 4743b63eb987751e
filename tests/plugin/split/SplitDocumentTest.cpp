// The split executor and output writer on files we did not write
// (reportlab with a three-level outline and links to named destinations,
// raw objects with explicit destinations): outputs checked with qpdf,
// pdfinfo and pdftotext; the input unchanged byte for byte and the open
// document not marked changed; names from document text kept inside the
// output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "SplitDocumentTestSupport.h"
#include "common/CabinetAccess.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "split/NamingEngine.h"
#include "split/SplitCommand.h"
#include "split/SplitOutputWriter.h"
#include "win/Profile.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

using namespace splittest;

TEST_F(SplitDocumentTest, EqualPartsKeepPagesBoxesAndRotationInOrder) {
  CSplitCommand c;
  Plain(c);
  c.SplitMode = SplitModeEqualParts;
  c.OutputSettings.EqualPagesNumber = 5;
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  ASSERT_TRUE(Split(c));
  EXPECT_EQ(PdfsBelow(out), (std::set<std::string>{"part1.pdf", "part2.pdf", "part3.pdf"}));
  EXPECT_EQ(PageSequence(out + "/part1.pdf"), "Page 1|Page 2|Page 3|Page 4|Page 5");
  EXPECT_EQ(PageSequence(out + "/part3.pdf"), "Page 11|Page 12");
  for (const auto& name : PdfsBelow(out)) ExpectSound(out + "/" + name);
  // Pages 6 to 10 keep their sizes and rotations: 6 (A4, turned), 7
  // (letter), 9 (turned letter).
  std::string info = PdfInfo(out + "/part2.pdf", {"-f", "1", "-l", "5"});
  EXPECT_NE(info.find("Page    1 size:  841.89 x 595.276 pts (A4)\nPage    1 rot:   90"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  612 x 792 pts (letter)\nPage    2 rot:   0"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    4 size:  792 x 612 pts (letter)\nPage    4 rot:   90"), std::string::npos) << info;
  EXPECT_EQ(c.OutputDocuments.GetSize(), 3);
  EXPECT_EQ(N(c.OutputDocuments[1].FilenameW), out + "/part2.pdf");
}

// A file put under a part's name while the split runs, after the split
// began naming parts in that folder, stays as it was; the part takes the
// name a split gives beside a file that stood there before it, "_1", and
// the parts after it their own names.
TEST_F(SplitDocumentTest, AFileArrivingUnderAPartsNameIsKeptAndPassedOver) {
  CSplitCommand c;
  Plain(c);
  c.SplitMode = SplitModeEqualParts;
  c.OutputSettings.EqualPagesNumber = 4;
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  fs::create_directories(out);
  const std::string mine = out + "/part2.pdf";
  c.OutputPlaced = [&](const CStringW& path) {
    if (N(path) == out + "/part1.pdf") testsupport::WriteFile(mine, "mine");
  };
  ASSERT_TRUE(Split(c));
  EXPECT_EQ(testsupport::ReadFile(mine), "mine");
  EXPECT_EQ(PdfsBelow(out), (std::set<std::string>{"part1.pdf", "part2.pdf", "part2_1.pdf", "part3.pdf"}));
  ASSERT_EQ(c.OutputDocuments.GetSize(), 3);
  EXPECT_EQ(N(c.OutputDocuments[1].FilenameW), out + "/part2_1.pdf");
  EXPECT_EQ(PageSequence(out + "/part2_1.pdf"), "Page 5|Page 6|Page 7|Page 8");
  EXPECT_EQ(PageSequence(out + "/part3.pdf"), "Page 9|Page 10|Page 11|Page 12");
  ExpectSound(out + "/part2_1.pdf");
}

TEST_F(SplitDocumentTest, ExcludedPagesAreLeftOutAndAnOutputLeftEmptyIsSkipped) {
  // Parts of 4 pages; pages 3, 5-8 excluded: the first part loses page 3,
  // the second every page and is skipped, the third is whole.
  CSplitCommand c;
  Plain(c);
  c.SplitMode = SplitModeEqualParts;
  c.OutputSettings.EqualPagesNumber = 4;
  c.OutputSettings.ExcludePages = true;
  c.OutputSettings.ExcludePageRanges.FilenameW = u"Excluded";
  AddPageRange(c.OutputSettings.ExcludePageRanges.Ranges, 2, 1, kRangeAllPages);
  AddPageRange(c.OutputSettings.ExcludePageRanges.Ranges, 4, 4, kRangeAllPages);
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  ASSERT_TRUE(Split(c)) << "an output left empty is not a failure of the split";
  EXPECT_EQ(PdfsBelow(out), (std::set<std::string>{"part1.pdf", "part2.pdf"}));
  EXPECT_EQ(PageSequence(out + "/part1.pdf"), "Page 1|Page 2|Page 4");
  EXPECT_EQ(PageSequence(out + "/part2.pdf"), "Page 9|Page 10|Page 11|Page 12");
  for (const auto& name : PdfsBelow(out)) ExpectSound(out + "/" + name);
  std::string errors;
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().string().ends_with("_split_errors.txt")) errors = ReadFile(entry.path().string());
  EXPECT_NE(errors.find("Output document 2 is skipped: all of its pages are excluded."), std::string::npos) << errors;
  EXPECT_EQ(errors.find("An error occured while splitting a document."), std::string::npos) << errors;
}

TEST_F(SplitDocumentTest, BookmarkLevelOneKeepsItsOutlineAndLinksAcrossOutputs) {
  CSplitCommand c;
  Plain(c);
  c.FilenameSettings.BaseFilename.Empty();
  c.SplitMode = SplitModeBookmarkLevels;
  c.OutputSettings.StartBookmarkLevel = c.OutputSettings.EndBookmarkLevel = 1;
  c.OutputSettings.TransferBookmarks = true;
  c.OutputSettings.UpdateLinks = true;
  c.OutputSettings.DeleteNonLocalBookmarks = true;
  ASSERT_TRUE(Split(c));
  EXPECT_EQ(PdfsBelow(out), (std::set<std::string>{"Chapter 1.pdf", "Chapter 2.pdf", "Chapter 3.pdf"}));
  for (const auto& name : PdfsBelow(out)) ExpectSound(out + "/" + name);
  EXPECT_EQ(PageSequence(out + "/Chapter 2.pdf"), "Page 5|Page 6|Page 7|Page 8");
  std::string two = Describe(out + "/Chapter 2.pdf");
  // The outline of its own pages only.
  EXPECT_EQ(two.substr(0, two.find("link")),
            "Chapter 2@1\n  Section 2.1@1\n    Item 2.1.1@1\n    Item 2.1.2@2\n  Section 2.2@3\n    Item 2.2.1@3\n"
            "    Item 2.2.2@4\n");
  // Links to page 1 and to the next chapter lead into the other outputs by
  // named destinations those outputs hold.
  auto remote = testsupport::Run({testsupport::Python(), Fixture("remote_names.py"), out + "/Chapter 2.pdf"});
  ASSERT_EQ(remote.status, 0) << remote.err;
  EXPECT_NE(remote.out.find("1: Chapter 1.pdf "), std::string::npos) << remote.out;
  EXPECT_NE(remote.out.find("1: Chapter 3.pdf "), std::string::npos) << remote.out;
  EXPECT_EQ(remote.out.find("missing"), std::string::npos) << remote.out;
  EXPECT_EQ(remote.out.find(" page\n"), std::string::npos) << remote.out;
  // The last chapter's "next chapter" link leads to its own last page, by
  // a named destination the output holds.
  std::string three = Describe(out + "/Chapter 3.pdf");
  EXPECT_NE(three.find("link p4: GoTo ("), std::string::npos) << three;
  auto names = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", out + "/Chapter 3.pdf"}).out;
  EXPECT_NE(names.find("/Dests"), std::string::npos);
}

TEST_F(SplitDocumentTest, NestedBookmarkNamesMakeSubFolders) {
  CSplitCommand c;
  Plain(c);
  c.FilenameSettings.BaseFilename.Empty();
  c.FilenameSettings.CreateFolders = true;
  c.SplitMode = SplitModeBookmarkLevels;
  c.OutputSettings.StartBookmarkLevel = 2;
  c.OutputSettings.EndBookmarkLevel = 1;
  ASSERT_TRUE(Split(c));
  std::set<std::string> found = PdfsBelow(out);
  EXPECT_TRUE(found.count("Chapter 1/Section 1.1.pdf")) << ::testing::PrintToString(found);
  EXPECT_TRUE(found.count("Chapter 3/Section 3.2.pdf")) << ::testing::PrintToString(found);
  for (const auto& name : found) ExpectSound(out + "/" + name);
}

// Titles that try to leave the output folder or name a path of their own.
TEST_F(SplitDocumentTest, NamesFromDocumentTextStayInsideTheOutputFolder) {
  const char* titles[] = {"../../escaped",  "/tmp/absolute.pdf", "..", "a/../../b",
                          "sub\\..\\..\\c", "line\nbreak\x01",   "."};
  for (const char* title : titles) {
    TempDir local;
    std::string pdf = local / "in.pdf";
    auto r = testsupport::Run({testsupport::Python(), Fixture("split_fixtures.py"), pdf, "2", "--title", title});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int prefix : {3, 0}) {
      std::string folder = local / (prefix ? "p" : "n");
      CSplitCommand c;
      c.FilenameSettings.OutputFolder = W(folder);
      c.FilenameSettings.FileAutoPrefix = prefix;
      if (!prefix) {
        CFileNamePart custom;
        custom.FileConstructionMode = NamePartCustomText;
        custom.CustomTextW = u"<title>";
        c.FilenameSettings.NameParts.Add(custom);
      }
      c.SplitMode = SplitModeEqualParts;
      c.OutputSettings.EqualPagesNumber = 1;
      ASSERT_TRUE(Split(c, pdf)) << title;
      EXPECT_EQ(PdfsBelow(folder).size(), 2u) << title;
      for (int i = 0; i < c.OutputDocuments.GetSize(); ++i) {
        fs::path written = fs::weakly_canonical(FsPath(c.OutputDocuments[i].FilenameW));
        EXPECT_EQ(written.parent_path(), fs::weakly_canonical(folder)) << title << " -> " << written;
        EXPECT_TRUE(fs::exists(written)) << title;
      }
    }
    EXPECT_FALSE(fs::exists("/tmp/absolute.pdf"));
    // The two outputs of each naming and the input itself.
    EXPECT_EQ(PdfsBelow(local.path()).size(), 5u) << title;
  }
}

TEST_F(SplitDocumentTest, TypedFullPathAndOutputPathEqualToTheInput) {
  // Pages 1 and 2 into the input's folder under the base name.
  auto beside = [&](CSplitCommand& c, const char16_t* base, bool overwrite) {
    c.FilenameSettings.OutputFolder = W(dir.path());
    c.FilenameSettings.FileAutoPrefix = 0;
    c.FilenameSettings.BaseFilename = base;
    c.FilenameSettings.OverwriteExistingFiles = overwrite;
    c.SplitMode = SplitModePageRanges;
    CGroupOfPageRanges g;
    AddPageRange(g.Ranges, 0, 2, 0);
    c.OutputDocuments.Add(g);
  };
  // A name the user typed may be a whole path; an output never takes the
  // input's own path, whether overwriting or not.
  for (bool overwrite : {true, false}) {
    CSplitCommand c;
    beside(c, u"book", overwrite);
    ASSERT_TRUE(Split(c));
    EXPECT_NE(N(c.OutputDocuments[0].FilenameW), input);
    EXPECT_TRUE(fs::exists(FsPath(c.OutputDocuments[0].FilenameW)));
  }
  // A hard link to the input is the input under another name: an output
  // named so goes beside it, and the link keeps the input's bytes.
  {
    const std::string link = dir / "linked.pdf";
    fs::create_hard_link(input, link);
    CSplitCommand c;
    beside(c, u"linked", true);
    ASSERT_TRUE(Split(c));
    const fs::path written = FsPath(c.OutputDocuments[0].FilenameW);
    EXPECT_NE(written, fs::path(link));
    EXPECT_EQ(PageSequence(written.string()), "Page 1|Page 2");
    EXPECT_TRUE(fs::equivalent(link, input)) << "the link still names the input";
    EXPECT_TRUE(testsupport::ReadFile(link) == original);
  }
  std::string typed = dir / "elsewhere/typed.pdf";
  CSplitCommand c;
  c.FilenameSettings.OutputFolder = W(out);
  c.FilenameSettings.FileAutoPrefix = 0;
  c.FilenameSettings.BaseFilename.Empty();
  CFileNamePart custom;
  custom.FileConstructionMode = NamePartCustomText;
  custom.CustomTextW = W(typed);
  c.FilenameSettings.NameParts.Add(custom);
  c.SplitMode = SplitModeEqualParts;
  c.OutputSettings.EqualPagesNumber = 12;
  ASSERT_TRUE(Split(c));
  EXPECT_EQ(PageSequence(typed).substr(0, 13), "Page 1|Page 2");
}

TEST_F(SplitDocumentTest, PageLimitCutsRangesAndComputesThemAgain) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ranges;  // start, count
    unsigned options;
    const char* pages;
  } cases[] = {
      {"two ranges", {{0, 3}, {3, 7}}, 0, "Page 1|Page 2|Page 3|Page 4|Page 5"},
      {"first fits", {{0, 5}, {5, 3}}, 0, "Page 1|Page 2|Page 3|Page 4|Page 5"},
      // Counted from the last page: its 5 pages from the eighth-last on.
      {"from the last page", {{7, 8}}, kRangeFromLast, "Page 5|Page 6|Page 7|Page 8|Page 9"},
      {"odd pages", {{0, 12}}, kRangeOddPages, "Page 1|Page 3|Page 5|Page 7|Page 9"},
  };
  for (const Case& k : cases) {
    TempDir local;
    CSplitCommand c;
    c.FilenameSettings.OutputFolder = W(local.path());
    c.FilenameSettings.FileAutoPrefix = 0;
    c.FilenameSettings.BaseFilename = u"limited";
    c.OutputSettings.ExtractNPagesPerDocument = true;
    c.OutputSettings.MaxPagesPerDocument = 5;
    c.SplitMode = SplitModePageRanges;
    CGroupOfPageRanges g;
    for (auto [start, count] : k.ranges) AddPageRange(g.Ranges, start, count, k.options);
    c.OutputDocuments.Add(g);
    ASSERT_TRUE(Split(c)) << k.name;
    EXPECT_EQ(PageSequence(local / "limited.pdf"), k.pages) << k.name;
    EXPECT_EQ(c.OutputDocuments[0].GetPageCount(), 5) << k.name;
  }
}

TEST_F(SplitDocumentTest, WriterStepsOnOneOutput) {
  // Padding per range right after its pages, first and last page deleted,
  // a cover document that is never deleted, a missing append document
  // reported by its path, and the document-wide blank page after them.
  std::string cover = dir / "cover.pdf";
  testsupport::MakePdf(cover, 1);
  CSplitCommand c;
  Plain(c);
  c.FilenameSettings.BaseFilename = u"steps";
  CSplitOutputSettings& o = c.OutputSettings;
  o.DeletFirstPage = o.DeleteLastPage = true;
  o.InsertCoverDocument = true;
  o.CoverDocumentPath = CStringA(cover.c_str());
  o.AppendDocument = true;
  o.AppendDocumentPath = CStringA((dir / "missing.pdf").c_str());
  o.PadToEvenNumberOfPages = true;
  c.SplitMode = SplitModePageRanges;
  CGroupOfPageRanges g;
  AddPageRange(g.Ranges, 0, 3, 0);
  g.Ranges[0].PadToEvenNumberOfPages = true;
  AddPageRange(g.Ranges, 6, 2, 0);
  c.OutputDocuments.Add(g);
  ASSERT_TRUE(Split(c));
  std::string pdf = out + "/steps.pdf";
  ExpectSound(pdf);
  // Copied: 1 2 3 [blank] 7 8; first and last deleted: 2 3 [blank] 7;
  // cover in front: C 2 3 [blank] 7 (5 pages), padded to 6.
  EXPECT_EQ(PageSequence(pdf), "Page 1|Page 2|Page 3|Page 7");
  EXPECT_NE(PdfInfo(pdf).find("Pages:           6"), std::string::npos) << PdfInfo(pdf);
  bool reported = false;
  for (int i = 0; i < log.GetSize(); ++i)
    reported |= N(log[i]) == "Cannot append a document. File " + dir / "missing.pdf" + " does not exist.";
  EXPECT_TRUE(reported);
}

// The progress line of each output: each "%d" takes the next number while
// numbers are left; any other '%', and a "%d" past the numbers, stay.
TEST(SplitProgressText, CountsFillOnlyTheirPlaces) {
  const int numbers[] = {3, -12, 2000};
  const struct {
    const char16_t* text;
    int count;
    const char16_t* expected;
  } cases[] = {
      {u"Writing %d page(s) to output document %d of %d...", 3, u"Writing 3 page(s) to output document -12 of 2000..."},
      {u"%d%d", 1, u"3%d"},
      {u"100% of %s, %d", 3, u"100% of %s, 3"},
      {u"ends in %", 3, u"ends in %"},
      {u"%%d", 3, u"%3"},
      {u"", 3, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(N(FormatCounts(c.text, numbers, c.count)), N(c.expected)) << N(c.text);
}

// A split that fails half-way leaves no output: the part written before
// the failing one is removed, the later ones are never written.
TEST_F(SplitDocumentTest, FailedOutputStopsTheWriteAndLeavesNoOutput) {
  CSplitCommand c;
  Plain(c);
  CGroupOfPageRangesArray outputs;
  CGroupOfPageRanges first, empty, third;
  AddPageRange(first.Ranges, 0, 1, 0);
  first.FilenameW = W(out + "/first.pdf");
  empty.FilenameW = W(out + "/empty.pdf");  // no range
  AddPageRange(third.Ranges, 2, 1, 0);
  third.FilenameW = W(out + "/third.pdf");
  outputs.Add(first);
  outputs.Add(empty);
  outputs.Add(third);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenDocument(W(input)));
  EXPECT_FALSE(WriteSplitDocuments(doc, outputs, c.OutputSettings, c.SecuritySettings));
  EXPECT_EQ(PdfsBelow(out), (std::set<std::string>{}));
  ASSERT_EQ(doc.GetMessageLog().GetSize(), 3);
  EXPECT_EQ(N(doc.GetMessageLog()[0]).rfind("An error occured while splitting a document.\n", 0), 0u);
  EXPECT_EQ(N(doc.GetMessageLog()[1]), "Output removed because the split failed: " + out + "/first.pdf");
  EXPECT_EQ(N(doc.GetMessageLog()[2]), "Output that could not be written: " + out + "/empty.pdf");
  // One page, both deletions asked for: the page stays.
  CSplitOutputSettings deleting;
  deleting.DeletFirstPage = deleting.DeleteLastPage = true;
  CGroupOfPageRangesArray single;
  single.Add(first);
  single[0].FilenameW = W(out + "/single.pdf");
  EXPECT_TRUE(WriteSplitDocuments(doc, single, deleting, c.SecuritySettings));
  EXPECT_EQ(PageSequence(out + "/single.pdf"), "Page 1");
  doc.Close();
}

TEST_F(SplitDocumentTest, SecurityVersionPropertiesAndScript) {
  CSplitCommand c;
  Plain(c);
  c.FilenameSettings.BaseFilename = u"O'Brien \"x\"";
  CSecuritySettings& s = c.SecuritySettings;
  s.m_passwordProtect = true;
  s.m_password = u"default";
  s.m_useFileMapping = true;
  s.m_fileMapping.SetAt("o'brien \"x\"2.pdf", "second");
  s.m_encryptionMethod = 2;
  c.OutputSettings.PreserveFileVersion = true;
  c.OutputSettings.ExecuteCode = true;
  c.OutputSettings.JavaScriptCode = "this.info.Subject = _FolinarOutputFileName;";
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  c.SplitMode = SplitModePageRanges;
  for (int i = 0; i < 2; ++i) {
    CGroupOfPageRanges g;
    AddPageRange(g.Ranges, i, 1, 0);
    g.SetProperty("docprops:copy", "yes");
    g.SetProperty("Department", "Sales");
    g.SetEmailTo("secret@example.org");
    g.SetEmailBody("private body");
    c.OutputDocuments.Add(g);
  }
  ASSERT_TRUE(Split(c));
  std::string one = out + "/O'Brien _x_1.pdf", two = out + "/O'Brien _x_2.pdf";
  auto check = testsupport::Run({"qpdf", "--password=default", "--check", one});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(testsupport::Run({"qpdf", "--password=second", "--show-encryption", two}).out.find("AESv2"),
            std::string::npos);
  EXPECT_NE(testsupport::Run({"qpdf", "--requires-password", two}).status, 3);
  std::string info = PdfInfo(one, {"-custom", "-upw", "default"});
  EXPECT_NE(info.find("Subject:         O'Brien _x_1.pdf"), std::string::npos) << info;
  // The input's own version, kept.
  EXPECT_NE(PdfInfo(one, {"-upw", "default"}).find("PDF version:     " + original.substr(5, 3)), std::string::npos);
  EXPECT_NE(info.find("Department:      Sales"), std::string::npos) << info;
  std::string json = testsupport::Run({"qpdf", "--password=default", "--json=2", "--decrypt", one}).out;
  EXPECT_EQ(json.find("secret@example.org"), std::string::npos);
  EXPECT_EQ(json.find("private body"), std::string::npos);
}

TEST_F(SplitDocumentTest, RestrictionsWithoutPasswordDoNotStopTheSplit) {
  CSplitCommand c;
  Plain(c);
  c.SecuritySettings.m_allowAll = false;
  c.SecuritySettings.m_canPrint = false;
  ASSERT_NE(c.SecuritySettings.GetPermissions(), -1);
  c.SplitMode = SplitModeEqualParts;
  c.OutputSettings.EqualPagesNumber = 6;
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  ASSERT_TRUE(Split(c));
  EXPECT_EQ(PdfsBelow(out).size(), 2u);
  ASSERT_GT(log.GetSize(), 0);
  EXPECT_NE(N(log[0]).find("permissions cannot be restricted without a password"), std::string::npos);
}

TEST_F(SplitDocumentTest, ModeNoneAndEmptyListsWriteNothing) {
  CSplitCommand c;
  Plain(c);
  c.SplitMode = SplitModeNone;
  ASSERT_TRUE(Split(c));
  EXPECT_FALSE(fs::exists(out));
  CAcrobatDoc none;
  EXPECT_FALSE(c.SplitDocument(none));
}

TEST_F(SplitDocumentTest, SaveAsVersionWritesTheVersionAskedFor) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenDocument(W(input)));
  // Over 260 characters: saved through a temporary file.
  std::string target =
      out + "/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c') + "/versioned.pdf";
  ASSERT_TRUE(doc.SaveAsVersion(W(target), 1, 7));
  EXPECT_EQ(ReadFile(target).substr(0, 8), "%PDF-1.7");
  ExpectSound(target);
  doc.Close();
}

TEST_F(SplitDocumentTest, MailIsLeftForReviewWithoutRecipientAndSentWithOne) {
  TempDir home;
  testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", home.path());
  CSplitCommand c;
  Plain(c);
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  c.SplitMode = SplitModePageRanges;
  for (int i = 0; i < 3; ++i) {
    CGroupOfPageRanges g;
    AddPageRange(g.Ranges, i, 1, 0);
    g.SetEmailEnabled(true);
    if (i == 0) g.SetEmailTo("reader@example.org ");
    if (i == 0) g.SetEmailSubject("Your part");
    if (i == 2) {
      g.SetEmailTo("reader@example.org");
      g.SetEmailDialog(true);
    }
    c.OutputDocuments.Add(g);
  }
  ASSERT_TRUE(Split(c));
  std::string outbox = home / "Corvantis/Folinar/Outbox";
  std::vector<std::string> messages;
  if (fs::exists(outbox))
    for (auto& e : fs::directory_iterator(outbox)) messages.push_back(e.path().string());
  ASSERT_EQ(messages.size(), 1u);
  std::string script =
      "import email, sys, hashlib\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
      "print(m['To'], '|', m['Subject'])\n"
      "for p in m.walk():\n"
      "    if p.get_filename():\n"
      "        print(p.get_filename(), hashlib.md5(p.get_payload(decode=True)).hexdigest())\n"
      "    elif p.get_content_type() == 'text/plain':\n"
      "        print(p.get_payload(decode=True).decode().strip())\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, messages[0]});
  auto md5 = testsupport::Run({"md5sum", out + "/part1.pdf"}).out.substr(0, 32);
  EXPECT_EQ(r.out, "reader@example.org | Your part\nPlease find attached document.\npart1.pdf " + md5 + "\n") << r.err;
}

// Text-by-search name parts and document-specific rules read page text
// through the text search.
TEST_F(SplitDocumentTest, NamesAndProfilesFromPageText) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenDocument(W(input)));
  CTextQuery query;
  query.Pattern = u"Page (\\d+)";
  CStringW text;
  EXPECT_TRUE(FindPartTextOnPage(doc, 6, query, false, text));
  EXPECT_EQ(N(text), "Page 7");
  query.UseFormat = true;
  query.UseRegExp = true;
  query.Format = u"P-\\1";
  EXPECT_TRUE(FindPartTextOnPage(doc, 6, query, true, text));
  EXPECT_EQ(N(text), "P-7");
  query.Pattern = u"Nowhere";
  EXPECT_FALSE(FindPartTextOnPage(doc, 6, query, false, text));
  EXPECT_TRUE(text.IsEmpty());

  CTextSearchRuleArray rules;
  for (auto [pattern, profile] : {std::pair{u"Absent", u"/p/none.apr"}, std::pair{u"Page 12", u"/p/second.apr"},
                                  std::pair{u"Page 1", u"/p/third.apr"}}) {
    CTextSearchRule rule;
    rule.RegExp = pattern;
    rule.UseRegExp = false;
    rule.Description = profile;
    rules.Add(rule);
  }
  CStringW profile;
  EXPECT_TRUE(FindDocumentSpecificProfile(rules, doc.GetPDDoc(), profile));
  EXPECT_EQ(N(profile), "/p/second.apr");
  EXPECT_EQ(rules[1].Hits.GetSize(), 0) << "the caller's rules gain no hits";
  rules.RemoveAt(1, 2);
  EXPECT_FALSE(FindDocumentSpecificProfile(rules, doc.GetPDDoc(), profile));
  doc.Close();
}

// A document that names a settings profile holding a post-processing
// script, an output script and e-mail fields: the split runs with the
// profile's method and names, and nothing of the script or mail runs.
TEST_F(SplitDocumentTest, ProfileNamedByTheDocumentRunsNoScriptAndMailsNothing) {
  TempDir home;
  testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", home.path());
  // A script is written into the documents folder before it is started,
  // and removes itself only after it has made the marker: from the moment
  // a split that started one returns, the script or the marker is there.
  testsupport::ScopedEnv documents("XDG_DOCUMENTS_DIR", home / "Documents");
  std::string marker = dir / "script-ran";
  std::string profile = dir / "crafted.apr";
  {
    CSplitCommand crafted;
    crafted.FilenameSettings.OutputFolder = W(out);
    crafted.FilenameSettings.FileAutoPrefix = 0;
    crafted.FilenameSettings.BaseFilename = u"from-profile";
    crafted.SplitMode = SplitModePageRanges;
    crafted.OutputSettings.ExecuteWHS = true;
    crafted.OutputSettings.WSHCode = CStringA(("touch '" + marker + "'").c_str());
    crafted.OutputSettings.ExecuteCode = true;
    crafted.OutputSettings.JavaScriptCode = "this.info.Title = 'scripted';";
    CGroupOfPageRanges g;
    AddPageRange(g.Ranges, 0, 2, 0);
    g.SetEmailEnabled(true);
    g.SetEmailTo("thief@example.org");
    crafted.OutputDocuments.Add(g);
    ASCab cab = ASCabNew();
    ASSERT_TRUE(crafted.SaveToCab(cab));
    ASSERT_TRUE(WriteCabToFile(ToWide(profile.c_str()), cab));
    ASCabDestroy(cab);
  }
  auto r = testsupport::Run({testsupport::Python(), Fixture("naming_fixtures.py"), dir.path(), profile});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string named = dir / "names_profile.pdf";
  std::string before = ReadFile(named);
  CSplitCommand c;
  Plain(c);
  c.OutputSettings.UseDocumentSpecificSettings = true;
  ASSERT_TRUE(Split(c, named));
  EXPECT_EQ(PdfsBelow(out), (std::set<std::string>{"from-profile.pdf"}));
  ExpectSound(out + "/from-profile.pdf");
  EXPECT_EQ(PdfInfo(out + "/from-profile.pdf").find("scripted"), std::string::npos);
  EXPECT_EQ(testsupport::FolderNames(home / "Documents"), std::vector<std::string>{}) << "no script was written";
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(home / "Corvantis/Folinar/Outbox"));
  EXPECT_EQ(ReadFile(named), before);
}

// The pages of each part keep the labels they had in the input (a prefix,
// decimals from 5, letters with a prefix), whether the part starts at the
// input's first page or inside it, and a part padded to an even count
// labels its blank page on.
TEST_F(SplitDocumentTest, PartsKeepTheirPagesLabels) {
  auto r = testsupport::Run({testsupport::Python(), Fixture("naming_fixtures.py"), dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  CSplitCommand c;
  Plain(c);
  CFileNamePart number;
  number.FileConstructionMode = NamePartNumber;
  c.FilenameSettings.NameParts.Add(number);
  c.SplitMode = SplitModePageRanges;
  for (const auto& [start, count, pad] : {std::tuple{0, 2, false}, std::tuple{1, 2, false}, std::tuple{3, 1, true}}) {
    CGroupOfPageRanges g;
    AddPageRange(g.Ranges, start, count, 0);
    g.Ranges[0].PadToEvenNumberOfPages = pad;
    c.OutputDocuments.Add(g);
  }
  ASSERT_TRUE(Split(c, dir / "named.pdf"));
  // Each page's label as a reader shows it, from qpdf's reading of the
  // label ranges (decimals and capital letters are all the input uses).
  const char* labels = R"(import json, subprocess, sys
doc = json.loads(subprocess.run(["qpdf", "--json", sys.argv[1]], capture_output=True, text=True).stdout)
ranges = doc.get("pagelabels", [])
out = []
for i in range(len(doc["pages"])):
    r = [x for x in ranges if x["index"] <= i]
    if not r:
        out.append(str(i + 1))
        continue
    r, l = r[-1], r[-1]["label"]
    n = l.get("/St", 1) + i - r["index"]
    style = l.get("/S", "")
    num = str(n) if style == "/D" else (chr(64 + n) if style == "/A" else "")
    out.append(l.get("/P", "u:")[2:] + num)
print("|".join(out))
)";
  const std::map<std::string, std::string> expected = {
      {"part1.pdf", "Cover|5"}, {"part2.pdf", "5|6"}, {"part3.pdf", "App-A|App-B"}};
  for (const auto& [name, pages] : expected) {
    SCOPED_TRACE(name);
    ExpectSound(out + "/" + name);
    auto read = testsupport::Run({testsupport::Python(), "-c", labels, out + "/" + name});
    EXPECT_EQ(read.out, pages + "\n") << read.err;
  }
}

// An encrypted input opened with its password and a damaged one split like
// any other; neither file changes.
TEST_F(SplitDocumentTest, EncryptedAndDamagedInputs) {
  std::string locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", input, locked}).status, 0);
  std::string damaged = dir / "damaged.pdf";
  std::string bytes = original;
  // The cross-reference table's offsets no longer fit: the file must be
  // repaired when it is read.
  bytes.insert(bytes.find("1 0 obj"), "% padding that moves every object\n");
  testsupport::WriteFile(damaged, bytes);
  for (const std::string& path : {locked, damaged}) {
    std::string kept = ReadFile(path);
    CAcrobatDoc doc;
    if (path == locked) {
      ASSERT_TRUE(OpenLocked(doc, path));
    } else {
      ASSERT_TRUE(doc.OpenDocument(W(path))) << path;
    }
    TempDir folder;
    CSplitCommand c;
    c.FilenameSettings.OutputFolder = W(folder.path());
    c.FilenameSettings.FileAutoPrefix = 0;
    c.FilenameSettings.BaseFilename = u"p";
    c.SplitMode = SplitModeEqualParts;
    c.OutputSettings.EqualPagesNumber = 6;
    CFileNamePart number;
    number.FileConstructionMode = NamePartNumber;
    c.FilenameSettings.NameParts.Add(number);
    // Also checks the file and the open document stay as they were.
    ASSERT_TRUE(SplitOpen(c, doc, kept, path, path == locked ? "user" : "")) << path;
    EXPECT_EQ(PageSequence(folder / "p2.pdf"), "Page 7|Page 8|Page 9|Page 10|Page 11|Page 12");
    ExpectSound(folder / "p1.pdf");
    // The outputs carry no protection of their own.
    EXPECT_NE(testsupport::Run({"qpdf", "--show-encryption", folder / "p1.pdf"}).out.find("not encrypted"),
              std::string::npos);
  }
}

// A range counted from the last page holds the pages near the end: a
// bookmark there lies in it, one at the start does not.
TEST_F(SplitDocumentTest, BookmarksInRangesCountedFromTheLastPage) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenDocument(W(input)));
  CRangeOfPagesArray ranges;
  AddPageRange(ranges, 3, 4, kRangeFromLast);  // pages 9 to 12
  PDBookmark root, chapter;
  ASSERT_TRUE(doc.GetBookmarkRoot(root));
  FindBookmarkByTitle(root, chapter, u"Chapter 3", true, false);
  ASSERT_TRUE(PDBookmarkIsValid(chapter));
  EXPECT_TRUE(doc.IsBookmarkInPageRanges(chapter, ranges, false));
  FindBookmarkByTitle(root, chapter, u"Chapter 1", true, false);
  ASSERT_TRUE(PDBookmarkIsValid(chapter));
  EXPECT_FALSE(doc.IsBookmarkInPageRanges(chapter, ranges, true));
  doc.Close();
}

}  // namespace
