// Path texts: extensions, names, folders, slashes, long and short forms.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Filename.h"

using testsupport::TempDir;

namespace {

// Runs path-text functions over tables of inputs and expected results, mostly through both the
// wide form and its narrow twin, so the two must agree on separators, dots and text outside ASCII.
// Expected texts are held once, in UTF-8 or as char16_t literals, and converted to the other width
// for comparison. Functions that edit their argument in place get a fresh copy for each case. Only
// the last test creates a folder on disk, because a short form is given only for a path that
// exists.
CStringW W(const std::string& utf8) { return ToWide(CStringA(utf8)); }

TEST(Filename, PartsOfAPath) {
  // The extension is held without its dot, noExt is the whole path less the extension, and folder
  // keeps its closing separator while folderNoSlash drops it.
  struct Case {
    std::string path, ext, name, nameNoExt, noExt, folder, folderNoSlash;
  };
  // A dot counts only in the last name, so "C:\a.b\name" has no extension. "file." has an empty
  // extension too, yet removing it also takes the dot. A path with no separator is taken whole as
  // the folder: "name" gives "name/", not an empty text.
  const std::vector<Case> cases = {
      {"C:\\a.b\\name", "", "name", "name", "C:\\a.b\\name", "C:\\a.b\\", "C:\\a.b"},
      {"C:\\a\\report.final.pdf", "pdf", "report.final.pdf", "report.final", "C:\\a\\report.final", "C:\\a\\", "C:\\a"},
      {"file.", "", "file.", "file", "file", "file./", "file."},
      {"name", "", "name", "name", "name", "name/", "name"},
      {"", "", "", "", "", "", ""},
      // Linux separators are separators too.
      {"/home/u.v/notes", "", "notes", "notes", "/home/u.v/notes", "/home/u.v/", "/home/u.v"},
      {"/h/x\\Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt", "txt",
       "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt",
       "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
       "/h/x\\Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "/h/x\\", "/h/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const CStringW path = W(c.path);
    const CStringA narrow(c.path);
    EXPECT_EQ(GetFileExtension(path), W(c.ext));
    EXPECT_EQ(GetFileName(path), W(c.name));
    EXPECT_EQ(GetFileNameWithoutExt(path), W(c.nameNoExt));
    EXPECT_EQ(RemoveFileExtension(path), W(c.noExt));
    EXPECT_EQ(GetFolderPath(path), W(c.folder));
    EXPECT_EQ(GetFolderPathNoSlash(path), W(c.folderNoSlash));
    EXPECT_EQ(GetFileExtensionA(narrow).GetStdString(), c.ext);
    EXPECT_EQ(GetFileNameA(narrow).GetStdString(), c.name);
    EXPECT_EQ(GetFileNameWithoutExtA(narrow).GetStdString(), c.nameNoExt);
    EXPECT_EQ(RemoveFileExtensionA(narrow).GetStdString(), c.noExt);
    EXPECT_EQ(GetFolderPathA(narrow).GetStdString(), c.folder);
    EXPECT_EQ(GetFolderPathNoSlashA(narrow).GetStdString(), c.folderNoSlash);
  }
}

// The result tells whether an extension was there to replace, not whether the path changed: the
// first call appends ".pdf" and still returns false. An empty new extension leaves the path alone
// and returns false.
TEST(Filename, ChangingExtensions) {
  CStringW p = u"C:\\a.b\\name";
  EXPECT_FALSE(ReplaceFileExtension(p, u"pdf"));
  EXPECT_EQ(p, CStringW(u"C:\\a.b\\name.pdf"));
  EXPECT_TRUE(ReplaceFileExtension(p, u"txt"));
  EXPECT_EQ(p, CStringW(u"C:\\a.b\\name.txt"));
  EXPECT_FALSE(ReplaceFileExtension(p, u""));
  EXPECT_EQ(p, CStringW(u"C:\\a.b\\name.txt"));

  CStringW q = u"/o/\u00E9t\u00E9.pdf";
  EXPECT_TRUE(InsertBeforeExtension(q, u" (1)"));
  EXPECT_EQ(q, CStringW(u"/o/\u00E9t\u00E9 (1).pdf"));
  // With no extension the text goes at the end; the dot in the folder "o.d" must not attract it.
  CStringW r = u"/o.d/x";
  EXPECT_TRUE(InsertBeforeExtension(r, u"_2"));
  EXPECT_EQ(r, CStringW(u"/o.d/x_2"));
  EXPECT_TRUE(InsertBeforeExtension(r, u""));
  EXPECT_EQ(r, CStringW(u"/o.d/x_2"));
}

TEST(Filename, Slashes) {
  struct Case {
    const char16_t* in;
    bool addResult;
    const char16_t* added;
    bool removeResult;
    const char16_t* removed;
  };
  // True does not mean the text changed: "C:/x/" already ends in a separator and "C:" has none to
  // remove, yet both return true. The one-character and empty texts are refused and left as they
  // are. An added separator is "/", but an existing backslash is accepted.
  const std::vector<Case> cases = {
      {u"C", false, u"C", false, u"C"},
      {u"C:", true, u"C:/", true, u"C:"},
      {u"C:/x/", true, u"C:/x/", true, u"C:/x"},
      {u"C:\\a\\", true, u"C:\\a\\", true, u"C:\\a"},
      {u"", false, u"", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToNarrow(CStringW(c.in)).GetString());
    // Both functions edit in place, so each needs its own copy, and the narrow text must be taken
    // before AddTrailingSlash changes a.
    CStringW a = c.in, r = c.in;
    CStringA n = ToNarrow(a);
    EXPECT_EQ(AddTrailingSlash(a), c.addResult);
    EXPECT_EQ(a, CStringW(c.added));
    EXPECT_EQ(AddTrailingSlashA(n), c.addResult);
    EXPECT_EQ(n, ToNarrow(CStringW(c.added)));
    EXPECT_EQ(RemoveTrailingSlash(r), c.removeResult);
    EXPECT_EQ(r, CStringW(c.removed));
  }

  struct Collapse {
    const char16_t* in;
    const char16_t* out;
  };
  // Pairs are halved in one pass without looking again, so three backslashes become two, not one.
  // A path that starts with two backslashes is left whole, even the doubled pair further in.
  for (const Collapse& c : std::vector<Collapse>{{u"\\\\server\\share\\\\x", u"\\\\server\\share\\\\x"},
                                                 {u"C:\\a\\\\b", u"C:\\a\\b"},
                                                 {u"C:\\a\\\\\\b", u"C:\\a\\\\b"},
                                                 {u"/a//b", u"/a/b"}}) {
    CStringW w = c.in;
    CollapseDoubleSlashes(w);
    EXPECT_EQ(w, CStringW(c.out));
    CStringA n = ToNarrow(CStringW(c.in));
    CollapseDoubleSlashesA(n);
    EXPECT_EQ(n, ToNarrow(CStringW(c.out)));
  }
  // Forward slashes count as well: two backslashes and one "/" make 3.
  EXPECT_EQ(CountBackslashes(u"C:\\a\\b/c"), 3);

  // A name inside a folder, one separator between, whatever the folder ends in.
  struct Join {
    const char16_t* folder;
    const char16_t* path;
  };
  // All trailing separators give way to one, and a backslash stays a backslash. The one-character
  // "o" does get a separator here, unlike "C" in AddTrailingSlash, and an empty folder adds none,
  // which would turn a relative name into a rooted one.
  for (const Join& j : std::vector<Join>{{u"wf/out", u"wf/out/doc1.pdf"},
                                         {u"wf/out/", u"wf/out/doc1.pdf"},
                                         {u"wf/out//", u"wf/out/doc1.pdf"},
                                         {u"C:\\out\\", u"C:\\out\\doc1.pdf"},
                                         {u"/", u"/doc1.pdf"},
                                         {u"o", u"o/doc1.pdf"},
                                         {u"", u"doc1.pdf"}}) {
    SCOPED_TRACE(ToNarrow(CStringW(j.folder)).GetString());
    EXPECT_EQ(PathInFolder(j.folder, u"doc1.pdf"), CStringW(j.path));
  }
}

TEST(Filename, KindsOfPath) {
  struct Case {
    const char16_t* path;
    bool unc, absolute, validPdf;
  };
  // Outer blanks are ignored when judging absolute paths. The bare roots "C:\" and "/" are not
  // absolute, nor is "a:b", but the longer "C:f.pdf" is, even with no separator after its colon. A
  // valid PDF path asks for more: that separator, a name before the dot, no "?", and ".pdf" in
  // either letter case.
  const std::vector<Case> cases = {
      {u"  C:\\a  ", false, true, false},
      {u"//srv/x", true, true, false},
      {u"C:\\", false, false, false},
      {u"a:b", false, false, false},
      {u"c:\\dir\\f.PDF", false, true, true},
      {u"C:\\f.pdf", false, true, true},
      {u"C:\\dir\\f?.pdf", false, true, false},
      {u"\\\\srv\\f.pdf", true, true, false},
      {u"C:f.pdf", false, true, false},
      {u"C:\\.pdf", false, true, false},
      {u"/home/u/\u00E9t\u00E9 \U0001F600.pdf", false, true, true},
      {u"/", false, false, false},
      {u"rel/f.pdf", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToNarrow(CStringW(c.path)).GetString());
    EXPECT_EQ(IsUncPath(c.path), c.unc);
    EXPECT_EQ(IsUncPathA(ToNarrow(CStringW(c.path))), c.unc);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
    EXPECT_EQ(IsValidPdfFilePath(c.path), c.validPdf);
  }
}

TEST(Filename, SplitterPartsWithoutLengthLimits) {
  CStringA drive, dir, name, ext;
  // Joining the four parts gives the path back: the drive keeps its colon, the folder both its
  // separators, and the extension its dot, unlike GetFileExtension.
  ASSERT_TRUE(SplitPathA("C:\\a\\b\\report.final.pdf", drive, dir, name, ext));
  EXPECT_EQ(drive, CStringA("C:"));
  EXPECT_EQ(dir, CStringA("\\a\\b\\"));
  EXPECT_EQ(name, CStringA("report.final"));
  EXPECT_EQ(ext, CStringA(".pdf"));

  // Parts longer than the platform splitter's 255 characters stay whole.
  std::string longFolder(400, 'f');
  // The emoji adds four bytes at the end, so the name has 304 and any cut would show.
  std::string longName = std::string(300, 'n') + "\xF0\x9F\x98\x80";
  CFilename file(CStringA("/" + longFolder + "/" + longName + ".txt"));
  EXPECT_EQ(file.GetDrive(), CStringA(""));
  EXPECT_EQ(file.GetDir().GetStdString(), "/" + longFolder + "/");
  EXPECT_EQ(file.GetNameWithoutExt().GetStdString(), longName);
  CStringA out;
  // The last argument chooses whether the extension stays on the name.
  ASSERT_TRUE(ExtractFileNameA(file.GetPath(), out, true));
  EXPECT_EQ(out.GetStdString(), longName + ".txt");
  ASSERT_TRUE(ExtractFileNameA(file.GetPath(), out, false));
  EXPECT_EQ(out.GetStdString(), longName);

  // The old text shows that the output is replaced on success and cleared on failure. A colon or
  // "<" ends the folder part just as a slash does, and is kept in it; "\name", whose only
  // separator comes first, has no folder part.
  CStringA folder = "stale";
  EXPECT_TRUE(GetFolderPartA("x:name", folder));
  EXPECT_EQ(folder, CStringA("x:"));
  EXPECT_FALSE(GetFolderPartA("\\name", folder));
  EXPECT_TRUE(folder.IsEmpty());
  EXPECT_TRUE(GetFolderPartA("/tmp/a<b", folder));
  EXPECT_EQ(folder, CStringA("/tmp/a<"));
}

TEST(Filename, LongAndShortForms) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // For a server path the prefix replaces the two leading backslashes; an already prefixed path is
  // not prefixed twice. Other paths get it in front with their own slashes kept.
  for (const Case& c : std::vector<Case>{{u"\\\\srv\\share\\f.pdf", u"\\\\?\\UNC\\srv\\share\\f.pdf"},
                                         {u"\\\\?\\C:\\x", u"\\\\?\\C:\\x"},
                                         {u"C:\\x", u"\\\\?\\C:\\x"},
                                         {u"/home/x", u"\\\\?\\/home/x"}}) {
    CStringW out;
    EXPECT_TRUE(ToLongPath(c.in, out));
    EXPECT_EQ(out, CStringW(c.out));
  }
  CStringW folder;
  // The folder form trims blanks first, then adds the prefix and a closing backslash, unless a
  // separator already ends the path, as in "/tmp/" below.
  ToLongFolderPath(u"  C:\\in  ", folder);
  EXPECT_EQ(folder, CStringW(u"\\\\?\\C:\\in\\"));
  ToLongFolderPath(u"\\\\srv\\s", folder);
  EXPECT_EQ(folder, CStringW(u"\\\\?\\UNC\\srv\\s\\"));
  CStringA narrowFolder;
  ToLongFolderPathA("/tmp/", narrowFolder);
  EXPECT_EQ(narrowFolder, CStringA("\\\\?\\/tmp/"));
  // Blanks trim to nothing, which is reported by an exception rather than a result, so callers
  // must be ready for it.
  EXPECT_THROW(ToLongFolderPath(u"   ", folder), std::invalid_argument);

  // A short form is the path itself, for a path that exists.
  TempDir dir;
  CStringW existing = W(dir.path());
  CStringW shortPath = u"stale";
  EXPECT_TRUE(GetShortPath(existing, shortPath));
  EXPECT_EQ(shortPath, existing);
  // The output still holds the path from the call before, so finding it empty proves that failure
  // clears it.
  EXPECT_FALSE(GetShortPath(W(dir / "missing"), shortPath));
  EXPECT_TRUE(shortPath.IsEmpty());
}

}  // namespace
