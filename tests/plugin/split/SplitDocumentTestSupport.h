// What the tests of whole splits share: the reportlab book they split by
// default, a split that checks the input file and the open document stay
// as they were, and readings of the outputs by qpdf, pdfinfo and
// pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "split/SplitCommand.h"

namespace splittest {

// The file-system path of a path the plug-in holds ('\\' between folders).
inline std::filesystem::path FsPath(const CStringW& path) { return std::filesystem::path(FsForm(path)); }

// Every PDF below the folder, relative to it, sorted.
inline std::set<std::string> PdfsBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  std::set<std::string> found;
  if (!fs::exists(folder)) return found;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".pdf") found.insert(fs::relative(e.path(), folder).string());
  return found;
}

inline std::string Text(const std::string& pdf) {
  // The crop keeps pdftotext from dropping the text of turned pages.
  auto r = testsupport::Run({"pdftotext", "-x", "0", "-y", "0", "-W", "3000", "-H", "3000", pdf, "-"});
  return r.out;
}

// The text of each page as pdftotext reads it, in page order.
inline std::vector<std::string> PageTexts(const std::string& pdf) {
  std::string all = Text(pdf);
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t at; (at = all.find('\f', start)) != std::string::npos; start = at + 1)
    pages.push_back(all.substr(start, at - start));
  return pages;
}

// "Page a|Page b|..." as pdftotext reads the output's pages in order.
inline std::string PageSequence(const std::string& pdf) {
  std::string seq;
  std::istringstream in(Text(pdf));
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("Page ");
    if (at == std::string::npos) continue;
    std::string word = line.substr(at);
    size_t end = word.find_first_not_of("Page 0123456789");
    seq += (seq.empty() ? "" : "|") + word.substr(0, end == std::string::npos ? word.size() : end);
  }
  return seq;
}

inline void ExpectSound(const std::string& pdf) {
  auto r = testsupport::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(r.status, 0) << pdf << "\n" << r.out << r.err;
}

inline std::string Describe(const std::string& pdf) {
  auto r = testsupport::Run({testsupport::Python(), Fixture("describe_links.py"), pdf});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

inline std::string PdfInfo(const std::string& pdf, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv{"pdfinfo"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(pdf);
  return testsupport::Run(argv).out;
}

// The bytes of a full copy of the open document, as it stands; the file
// identifier, which every save makes anew, left out. An encrypted copy
// (whose streams every save encrypts anew) is compared as qpdf decrypts it.
inline std::string SavedCopy(CAcrobatDoc& doc, const std::string& path, const std::string& password = std::string()) {
  ASPathName host = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  PDDocSave(doc.GetPDDoc(), PDSaveFull | PDSaveCopy, host, nullptr, nullptr, nullptr);
  ASFileSysReleasePath(nullptr, host);
  if (!password.empty()) {
    auto r = testsupport::Run({"qpdf", "--password=" + password, "--decrypt", "--static-id", path, path + ".plain"});
    EXPECT_EQ(r.status, 0) << r.err;
    return testsupport::ReadFile(path + ".plain");
  }
  std::string bytes = testsupport::ReadFile(path);
  // The trailer is written last; its identifier may be a string of any bytes.
  size_t trailer = bytes.rfind("trailer");
  size_t id = trailer == std::string::npos ? trailer : bytes.find("/ID", trailer);
  size_t end = id == std::string::npos ? id : bytes.find("startxref", id);
  if (end != std::string::npos) bytes.erase(id, end - id);
  return bytes;
}

// Opens an encrypted file with the user password "user".
inline bool OpenLocked(CAcrobatDoc& doc, const std::string& path) {
  ASPathName host = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  PDDoc opened = PDDocOpen(
      host, nullptr, [](PDDoc d) -> ASBool { return PDDocAuthorize(d, pdPermOpen, const_cast<char*>("user")) != 0; },
      true);
  ASFileSysReleasePath(nullptr, host);
  return doc.Attach(opened, false);
}

// Sets the command to write into the folder by the method, its names
// made of its name parts alone.
inline void WriteInto(CSplitCommand& c, const std::string& folder, int mode) {
  c.FilenameSettings.OutputFolder = W(folder);
  c.FilenameSettings.FileAutoPrefix = 0;
  c.FilenameSettings.BaseFilename.Empty();
  c.SplitMode = mode;
}

class SplitDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    input = dir / "book.pdf";
    auto r = testsupport::Run({testsupport::Python(), Fixture("split_fixtures.py"), input, "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    original = testsupport::ReadFile(input);
    out = dir / "out";
  }
  void TearDown() override { EXPECT_EQ(testsupport::ReadFile(input), original) << "the input changed"; }

  // Opens the file (the book by default), splits it and checks that the
  // file and the open document stay as they were, byte for byte.
  bool Split(CSplitCommand& command, const std::string& path = std::string()) {
    const std::string file = path.empty() ? input : path;
    const std::string before = testsupport::ReadFile(file);
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.OpenDocument(W(file)));
    return SplitOpen(command, doc, before, file);
  }

  // Splits a document the caller opened from the file (with the password
  // given, when it is encrypted).
  bool SplitOpen(CSplitCommand& command, CAcrobatDoc& doc, const std::string& fileBefore, const std::string& file,
                 const std::string& password = std::string()) {
    int pages = doc.GetPageCount();
    std::string copyBefore = SavedCopy(doc, dir / "open-before.pdf", password);
    bool ok = command.SplitDocument(doc);
    EXPECT_EQ(PDDocGetFlags(doc.GetPDDoc()) & (PDDocNeedsSave | PDDocIsModified), 0) << "the open document changed";
    EXPECT_EQ(doc.GetPageCount(), pages);
    EXPECT_TRUE(SavedCopy(doc, dir / "open-after.pdf", password) == copyBefore)
        << "the open document changed: " << file;
    log = doc.GetMessageLog();
    doc.Close();
    EXPECT_TRUE(testsupport::ReadFile(file) == fileBefore) << "the input changed: " << file;
    return ok;
  }

  void Plain(CSplitCommand& c) {
    c.FilenameSettings.OutputFolder = W(out);
    c.FilenameSettings.FileAutoPrefix = 0;
    c.FilenameSettings.BaseFilename = u"part";
    c.OutputSettings.DeleteNonLocalBookmarks = false;
  }

  testsupport::TempDir dir;
  std::string input, original, out;
  CStringArrayW log;
};

}  // namespace splittest
