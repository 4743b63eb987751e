#include "win/FsPath.h"

#include <gtest/gtest.h>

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

}  // namespace
