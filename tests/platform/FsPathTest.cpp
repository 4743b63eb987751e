#include "win/FsPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(FsPath, MapsWindowsPathTextsToLinuxPaths)
{
    struct Case {
        const char* win;
        const char* fs;
    } cases[] = {
        {"", ""},
        {"/tmp/a.pdf", "/tmp/a.pdf"},
        {"\\tmp\\a.pdf", "/tmp/a.pdf"},
        {"dir\\sub\\", "dir/sub/"},
        {"dir/mixed\\sep", "dir/mixed/sep"},
        {"a\\\\b//c\\/d", "a/b/c/d"},
        {"C:\\Users\\x.pdf", "/Users/x.pdf"},  // a drive letter stands for the root
        {"d:/x", "/x"},
        {"C:", "/"},
        {"C:\\", "/"},
        {"C:rel\\x", "rel/x"},  // drive-relative: relative
        {"\\\\?\\C:\\very\\long", "/very/long"},
        {"\\\\?\\\\tmp\\x", "/tmp/x"},
        {"\\\\?\\UNC\\server\\share\\f.pdf", "//server/share/f.pdf"},
        {"\\\\server\\share\\\\f", "//server/share/f"},
        {"\\\\\\x", "//x"},
        {"..\\up\\.\\here", "../up/./here"},
        {"1:\\x", "1:/x"},  // not a drive letter
        {"C:\\\xE6\x96\x87\xE6\x9B\xB8\\\xC3\xA9.pdf", "/\xE6\x96\x87\xE6\x9B\xB8/\xC3\xA9.pdf"},
        {"LONGNA~1.PDF", "LONGNA~1.PDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.win);
        EXPECT_EQ(FsPathFromWin(c.win), c.fs);
        EXPECT_EQ(FsPathFromWin(CStringA(c.win)), c.fs);
        EXPECT_EQ(FsPathFromWin(CStringW(c.win)), c.fs);
    }
    EXPECT_EQ(FsPathFromWin(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(FsPathFromWin(std::string("a\\b")), "a/b");
}

TEST(FsPath, FileSystemPathsComeBackUnchanged)
{
    EXPECT_EQ(WinPathFromFs("/home/u/\xC3\xA9.pdf"), "/home/u/\xC3\xA9.pdf");
    EXPECT_EQ(FsPathFromWin(WinPathFromFs("/a/b")), "/a/b");
}

TEST(FsPath, PartFileLeavesFitTheFileSystem)
{
    const std::string tail = ".folinar-part-" + std::to_string(static_cast<long>(::getpid()));
    EXPECT_EQ(PartFileLeaf("a.pdf"), ".a.pdf" + tail);
    // Leaves near the limit: ASCII, and two-byte characters that a cut
    // must not split; two leaves sharing their start keep apart.
    std::string cyrillic;
    for (int i = 0; i < 125; ++i)
        cyrillic += "\xD0\x96";
    const std::string leaves[] = {std::string(251, 'a') + ".txt", std::string(251, 'a') + ".pdf",
                                  cyrillic + ".txt", cyrillic + ".pdf"};
    std::vector<std::string> parts;
    for (const std::string& leaf : leaves) {
        SCOPED_TRACE(leaf);
        std::string part = PartFileLeaf(leaf);
        EXPECT_LE(part.size(), 255u);
        EXPECT_EQ(part[0], '.');
        ASSERT_GT(part.size(), tail.size());
        EXPECT_EQ(part.substr(part.size() - tail.size()), tail);
        size_t digest = part.rfind('~');
        ASSERT_NE(digest, std::string::npos);
        EXPECT_EQ(leaf.compare(0, digest - 1, part, 1, digest - 1), 0) << "the part name keeps the leaf's start";
        EXPECT_NE(static_cast<unsigned char>(leaf[digest - 1]) & 0xC0, 0x80) << "cut inside a character";
        for (const std::string& other : parts)
            EXPECT_NE(part, other);
        parts.push_back(part);
    }
}

}  // namespace
