/*
 * Checks Windows-style system calls as they behave on Linux: the clipboard, known folders, user
 * and computer names, module paths, opening documents, and settings kept in an ini file. The tests
 * share state of the whole process, namely the clipboard, the environment and the last error, so a
 * clipboard test closes what it opened and paths are redirected through ScopedEnv into temporary
 * folders. A profile test sets XDG_CONFIG_HOME and the data folder names before it asks for a
 * path. Failing writes are provoked in a forked child, whose file-size limit and kept failure
 * never reach the parent.
 */
#include "win/System.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "base/CString.h"
#include "win/Profile.h"

namespace {

using testsupport::ScopedEnv;

std::string ClipboardText(UINT format) {
  HANDLE block = GetClipboardData(format);
  if (!block) return "<none>";
  std::string out;
  if (format == CF_UNICODETEXT) {
    out = ToUtf8(std::u16string_view(static_cast<const char16_t*>(GlobalLock(block))));
  } else {
    out = static_cast<const char*>(GlobalLock(block));
  }
  GlobalUnlock(block);
  return out;
}

// Copies the bytes into a movable block, the kind the clipboard takes. Nothing is appended, so a
// caller storing text must count the terminator in the size. The caller owns the block until
// SetClipboardData accepts it.
HGLOBAL Block(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

// Stores the same text in one format per round and reads it back in others, so that each round
// must convert from a different source.
TEST(Clipboard, TextFormatsAreConvertedOnRequest) {
  struct Case {
    UINT stored;
    const char* name;
  } cases[] = {{CF_UNICODETEXT, "unicode"}, {CF_TEXT, "ansi"}, {CF_OEMTEXT, "oem"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenClipboard(nullptr)) << c.name;
    ASSERT_TRUE(EmptyClipboard());
    // The text goes beyond ASCII, so a conversion that merely widened bytes would show. It is 7
    // UTF-16 units, or 11 bytes of UTF-8; with terminators the blocks are (7 + 1) * 2 = 16 bytes
    // and 12 bytes.
    std::u16string wide = u"Grüße €";
    std::string narrow = "Grüße €";
    HGLOBAL block = c.stored == CF_UNICODETEXT ? Block(wide.c_str(), (wide.size() + 1) * 2)
                                               : Block(narrow.c_str(), narrow.size() + 1);
    // Success hands the block to the clipboard, which is why the test does not free it.
    ASSERT_EQ(SetClipboardData(c.stored, block), block);
    ASSERT_TRUE(CloseClipboard());
    // Asked while the clipboard is closed: availability needs no open clipboard, and it includes
    // formats reachable by conversion.
    for (UINT format : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
      EXPECT_TRUE(IsClipboardFormatAvailable(format)) << c.name << " " << format;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ClipboardText(CF_UNICODETEXT), narrow) << c.name;
    EXPECT_EQ(ClipboardText(CF_TEXT), narrow) << c.name;
    EXPECT_EQ(CountClipboardFormats(), 1);  // conversions are not listed
    CloseClipboard();
  }
}

// Walks one clipboard session from closed to open to closed again; the first check relies on no
// earlier test having left it open.
TEST(Clipboard, OpeningRulesAndRegisteredFormats) {
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));  // already open
  EmptyClipboard();
  UINT format = RegisterClipboardFormatA("Folinar Page List");
  // Registered formats are numbered from 0xC000 up, clear of the predefined CF_ values. The name
  // is matched without regard to case, so the lower-case spelling gives the same number, while an
  // empty name gives 0.
  EXPECT_GE(format, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("folinar page list"), format);
  EXPECT_NE(RegisterClipboardFormatA("Other"), format);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  char name[64];
  // The count leaves out the terminator: 7 + 1 + 4 + 1 + 4 = 17. The spelling returned is that of
  // the first registration, not of the later lower-case one.
  EXPECT_EQ(GetClipboardFormatNameA(format, name, sizeof name), 17);
  EXPECT_STREQ(name, "Folinar Page List");
  int payload = 7;
  SetClipboardData(format, Block(&payload, sizeof payload));
  HANDLE got = GetClipboardData(format);
  ASSERT_TRUE(got);
  EXPECT_EQ(*static_cast<int*>(GlobalLock(got)), 7);
  GlobalUnlock(got);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // no text to convert
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  CloseClipboard();
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // not open
}

// HOME is replaced for the whole test, since the fallbacks hang below it. Each state of a variable
// has a block of its own, so one setting ends before the next begins.
TEST(KnownFolders, FollowTheEnvironmentAndAreMadeOnRequest) {
  testsupport::TempDir dir;
  ScopedEnv home("HOME", dir.path().c_str());
  struct Case {
    int csidl;
    const char* variable;
    const char* fallback;  // under HOME
  } cases[] = {
      {CSIDL_APPDATA, "XDG_CONFIG_HOME", "/.config"},
      {CSIDL_LOCAL_APPDATA, "XDG_CACHE_HOME", "/.cache"},
      {CSIDL_PERSONAL, "XDG_DOCUMENTS_DIR", "/Documents"},
  };
  for (const Case& c : cases) {
    char path[MAX_PATH];
    {
      // A null value stands for a variable that is not set, which selects the fallback under HOME.
      ScopedEnv unset(c.variable, nullptr);
      ASSERT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
      EXPECT_EQ(std::string(path), dir.path() + c.fallback);
      EXPECT_FALSE(testsupport::FileExists(path)) << "made without CSIDL_FLAG_CREATE";
    }
    {
      // In the first round "custom" does not exist yet, so creating custom/.config takes two
      // levels of folders. The slash at the end is there to be dropped from the answer.
      std::string custom = dir / (std::string("custom") + c.fallback + "/");
      ScopedEnv set(c.variable, custom.c_str());
      ASSERT_EQ(SHGetFolderPathA(nullptr, c.csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
      EXPECT_EQ(std::string(path) + "/", custom);  // no trailing separator
      struct stat st;
      EXPECT_EQ(stat(path, &st), 0);
    }
    {
      ScopedEnv relative(c.variable, "relative/dir");  // invalid: ignored
      ASSERT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
      EXPECT_EQ(std::string(path), dir.path() + c.fallback);
    }
  }
  char path[MAX_PATH];
  // An unknown folder number fails and still writes the buffer: it was uninitialised before the
  // call and must hold an empty string after it.
  EXPECT_TRUE(FAILED(SHGetFolderPathA(nullptr, 0x77, nullptr, 0, path)));
  EXPECT_STREQ(path, "");
  // A folder that cannot be made fails.
  std::string blocker = dir / "file";
  testsupport::WriteFile(blocker, "x");
  // The parent of the wanted folder is a regular file, so making it fails whatever the user's
  // rights are.
  ScopedEnv blocked("XDG_CACHE_HOME", (blocker + "/sub").c_str());
  EXPECT_TRUE(FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path)));
  ScopedEnv tmp("TMPDIR", "/var/tmp");
  char temp[4];
  // The answer gains a closing slash that TMPDIR lacks: "/var/tmp/" is 9 characters. A buffer that
  // is too small gets the size needed with the terminator, 10; one that is large enough gets the
  // length without it, 9.
  EXPECT_EQ(GetTempPathA(sizeof temp, temp), 10u);  // too small: the size needed
  char temp2[MAX_PATH];
  EXPECT_EQ(GetTempPathA(sizeof temp2, temp2), 9u);
  EXPECT_STREQ(temp2, "/var/tmp/");
}

// The cases run in order and share one tree: a/b/e finds a/b already made by the case before it.
TEST(Folders, MadeWithEveryMissingFolderAboveAndRefusedBehindAFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "file", "x");
  ASSERT_EQ(mkdir((dir / "stands").c_str(), 0755), 0);
  struct Case {
    std::string path;
    bool made;
  } cases[] = {
      {dir / "stands", true},           {dir / "one", true},
      {dir / "a/b/c/d", true},          {dir / "a/b/e", true},  // beside a folder just made
      {dir / "t//u///", true},          {dir / "file", false},
      {dir / "file/sub/deeper", false}, {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::MakeFolders(c.path), c.made) << c.path;
    struct stat st {};
    // Success must mean that a folder stands at the path. For "file" stat succeeds but the kind is
    // wrong, and the empty path is sorted out before stat is asked.
    EXPECT_EQ(!c.path.empty() && stat(c.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode), c.made) << c.path;
  }
  // The folders made above the last are the user's own, as the last is.
  for (const char* made : {"a", "a/b", "a/b/c", "t"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir / made).c_str(), &st), 0) << made;
    // Masks the bits of group and others: a mode of 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(st.st_mode & 077, 0u) << made;
  }
}

// The size argument goes in as the buffer's capacity and comes out as a length. On success the
// terminator is not counted; on failure it is, so that the value can be used to allocate.
TEST(Names, BufferSizesFollowThePlatform) {
  char user[UNLEN + 1];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  EXPECT_EQ(size, std::strlen(user));
  EXPECT_GT(size, 0u);
  // One byte has room for the terminator alone, so a name that is not empty cannot fit. For a name
  // of 4 characters the size comes back as 5.
  DWORD small = 1;
  EXPECT_FALSE(GetUserNameA(user, &small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, size + 1);
  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  size = sizeof computer;
  ASSERT_TRUE(GetComputerNameA(computer, &size));
  EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
  // A host name may carry its domain; the computer name must not.
  EXPECT_EQ(std::string(computer).find('.'), std::string::npos);
}

// A function of the program itself (not of a library).
int InTheProgram() { return 1; }

// Finds a module from an address inside it, then its path from the module. An address in the
// shared library and one in the test program should lead to different files.
TEST(Modules, FileNameOfTheLibraryHoldingAnAddress) {
  HMODULE module = win::ModuleOfAddress(reinterpret_cast<const void*>(&GetModuleFileNameA));
  ASSERT_TRUE(module);
  char path[4096];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_NE(std::string(path).find("libfolinar_platform.so"), std::string::npos) << path;
  EXPECT_EQ(path[0], '/');
  char tiny[5];
  // A cut path returns the buffer's full size, 5, with 4 characters and a terminator stored. A
  // result equal to the size is therefore the sign of a cut.
  EXPECT_EQ(GetModuleFileNameA(module, tiny, sizeof tiny), 5u);  // cut and terminated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::strlen(tiny), 4u);
  EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);  // the program
  // Kept as a copy because the buffer is used again for the lookup by handle.
  std::string program = path;

  // The program's own handle names the program; an address inside a module
  // that is not its start is no handle.
  HMODULE self = win::ModuleOfAddress(reinterpret_cast<const void*>(&InTheProgram));
  ASSERT_TRUE(self);
  ASSERT_GT(GetModuleFileNameA(self, path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), program);
  for (HMODULE inside : {reinterpret_cast<HMODULE>(reinterpret_cast<char*>(module) + 4096),
                         reinterpret_cast<HMODULE>(reinterpret_cast<char*>(self) + 4096)}) {
    // Cleared first, so that the invalid-handle error must come from this call and not from an
    // earlier one.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameA(inside, path, sizeof path), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

// The wide forms give the narrow forms' UTF-8 text as UTF-16, counting
// UTF-16 units in their buffer sizes.
TEST(Names, WideFormsGiveTheNarrowNames) {
  struct Case {
    const char* name;
    BOOL (*narrow)(LPSTR, LPDWORD);
    BOOL (*wide)(LPWSTR, LPDWORD);
    // The two functions report a short buffer with different error codes, so the expected code
    // travels with the case.
    DWORD tooSmall;
  } cases[] = {{"user", GetUserNameA, GetUserNameW, ERROR_INSUFFICIENT_BUFFER},
               {"computer", GetComputerNameA, GetComputerNameW, ERROR_BUFFER_OVERFLOW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char narrow[UNLEN + 1];
    DWORD narrowSize = sizeof narrow;
    ASSERT_TRUE(c.narrow(narrow, &narrowSize));
    char16_t wide[UNLEN + 1];
    // Counted in UTF-16 units, not bytes: sizeof would claim twice the room there is.
    DWORD wideSize = UNLEN + 1;
    ASSERT_TRUE(c.wide(wide, &wideSize));
    EXPECT_EQ(std::u16string(wide), FromUtf8(narrow));
    EXPECT_EQ(wideSize, FromUtf8(narrow).size());
    DWORD small = 1;
    // An empty name would fit into one unit, so the short-buffer check holds only for a longer
    // one.
    if (wideSize > 0) {
      EXPECT_FALSE(c.wide(wide, &small));
      EXPECT_EQ(GetLastError(), c.tooSmall);
      EXPECT_EQ(small, wideSize + 1);
    }
    EXPECT_FALSE(c.wide(wide, nullptr));
  }
}

// A module in a folder named beyond ASCII: the wide path is the narrow
// (UTF-8) path, and a short buffer cuts it in UTF-16 units.
TEST(Modules, WideFileNameOfAModuleInAFolderBeyondAscii) {
  // The loop does not stop at the first match, so the last readable candidate is used; which one
  // it is does not matter, as it is only copied.
  std::string library;
  for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1",
                                "/usr/lib/aarch64-linux-gnu/libz.so.1", "/lib/libz.so.1"})
    if (access(candidate, R_OK) == 0) library = candidate;
  if (library.empty()) GTEST_SKIP() << "no zlib to load";
  testsupport::TempDir temp;
  // The names differ in how UTF-8 and UTF-16 lengths relate: é is 2 bytes and 1 unit, each of the
  // two Japanese characters 3 bytes and 1 unit, and U+1F600 4 bytes but 2 units, a surrogate pair.
  for (const char* folder : {"caf\u00e9", "\u65e5\u672c", "\U0001F600"}) {
    SCOPED_TRACE(folder);
    std::string dir = temp.path() + "/" + folder;
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string copy = dir + "/libcopy.so";
    // The library is copied so that it is loaded from the folder under test, and its path must
    // then contain that folder's name.
    testsupport::WriteFile(copy, testsupport::ReadFile(library));
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    void* symbol = dlsym(handle, "zlibVersion");
    ASSERT_TRUE(symbol);
    HMODULE module = win::ModuleOfAddress(symbol);
    ASSERT_TRUE(module);
    char narrow[4096];
    DWORD narrowLength = GetModuleFileNameA(module, narrow, sizeof narrow);
    ASSERT_GT(narrowLength, 0u);
    char16_t wide[4096];
    DWORD wideLength = GetModuleFileNameW(module, wide, 4096);
    EXPECT_EQ(std::u16string(wide), FromUtf8(narrow));
    EXPECT_EQ(wideLength, FromUtf8(narrow).size());
    EXPECT_NE(std::u16string(wide).find(FromUtf8(std::string("/") + folder + "/libcopy.so")), std::u16string::npos);
    char16_t tiny[5];
    EXPECT_EQ(GetModuleFileNameW(module, tiny, 5), 5u);  // cut and terminated
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(tiny), std::u16string(wide).substr(0, 4));
    // Comes last in the round, as the symbol and the module are no longer valid once the library
    // is unloaded.
    dlclose(handle);
  }
  char16_t path[16];
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 0), 0u);
}

// Puts a recording script in place of xdg-open and compares what it was given with what was asked
// to be opened.
TEST(Shell, OpensThroughXdgOpenWithoutAShell) {
  testsupport::TempDir dir;
  std::string log = dir / "log";
  std::string bin = dir / "bin";
  mkdir(bin.c_str(), 0755);
  // A stand-in opener that records its arguments, one per line.
  testsupport::WriteFile(bin + "/xdg-open",
                         "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + log + "; done\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
  // Spaces and a semicolon would split this name in a shell; the log must show it as one argument.
  std::string doc = dir / "a b; touch pwned.pdf";
  testsupport::WriteFile(doc, "%PDF");
  // Quotes around a path are stripped, a null verb acts as "open", and an address passes with its
  // & intact and without a file having to exist. A missing file and the "print" verb are refused
  // with different codes, and nothing reaches the opener.
  struct Case {
    const char* verb;
    std::string file;
    intptr_t result;  // above 32 is success
    std::string logged;
  } cases[] = {
      {"open", "\"" + doc + "\"", 42, doc + "\n"},
      {nullptr, doc, 42, doc + "\n"},
      {"open", "https://example.org/manual?x=1&y=2", 42, "https://example.org/manual?x=1&y=2\n"},
      {"open", dir / "missing.pdf", SE_ERR_FNF, ""},
      {"print", doc, SE_ERR_NOASSOC, ""},
      {"open", "", SE_ERR_FNF, ""},
  };
  for (const Case& c : cases) {
    // The script appends to its log, so lines from the previous case must go first.
    std::remove(log.c_str());
    HINSTANCE r = ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r), c.result) << c.file;
    // The opener runs detached; wait for its log.
    if (!c.logged.empty()) testsupport::WaitUntil([&] { return testsupport::ReadFile(log) == c.logged; });
    EXPECT_EQ(testsupport::FileExists(log) ? testsupport::ReadFile(log) : "", c.logged) << c.file;
  }
  EXPECT_FALSE(testsupport::FileExists(dir / "pwned.pdf"));
  // The document exists but no opener can be found, so the answer is a missing association and not
  // a missing file.
  ScopedEnv none("PATH", (dir / "empty").c_str());
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
}

TEST(Profile, RoundTripsAndSurvivesAFailedWrite) {
  testsupport::TempDir dir;
  // Moves the profile into the temporary folder, away from the user's own settings; it must be in
  // force before the path is asked for.
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  win::SetDataFolderNames("Corvantis", "Folinar");
  EXPECT_EQ(win::ProfilePath(), dir.path() + "/Corvantis/Folinar/Profile.ini");
  EXPECT_EQ(win::GetProfileString("Settings", "Missing", "dflt"), "dflt");
  // The default is handed back as unsigned: -3 becomes 4294967293 with a 32-bit UINT, and a cast
  // to int restores it, as with -42 below.
  EXPECT_EQ(win::GetProfileInt("Settings", "Missing", -3), static_cast<UINT>(-3));
  // Values and names that clash with the ini syntax: line breaks, a backslash, equals signs,
  // brackets, and spaces at the ends that a reader might trim.
  struct Case {
    const char* entry;
    const char* value;
  } cases[] = {
      {"Plain", "text"},
      {"Empty", ""},
      {"Lines", "one\ntwo\r\nthree\\four"},
      {"Key=with=equals", "[not a section]"},
      {"[Bracket", " spaced "},
      {"Unicode", "Grüße €"},
  };
  // Everything is written before anything is read, so an entry that damages its neighbours is
  // noticed.
  for (const Case& c : cases) ASSERT_TRUE(win::WriteProfileString("Settings", c.entry, c.value)) << c.entry;
  for (const Case& c : cases) EXPECT_EQ(win::GetProfileString("Settings", c.entry), c.value) << c.entry;
  EXPECT_EQ(win::GetProfileString("SETTINGS", "plain"), "text");  // names ignore case
  ASSERT_TRUE(win::WriteProfileInt("Numbers", "Count", -42));
  EXPECT_EQ(static_cast<int>(win::GetProfileInt("Numbers", "Count", 0)), -42);
  win::WriteProfileString("Numbers", "Word", "abc");
  // Text that is no number yields the default, not 0.
  EXPECT_EQ(win::GetProfileInt("Numbers", "Word", 9), 9u);
  // Begins with a zero byte, so the length has to come from the size and not from a terminator.
  const BYTE bytes[] = {0x00, 0xFF, 0x10, 0xAB};
  ASSERT_TRUE(win::WriteProfileBinary("Numbers", "Blob", bytes, sizeof bytes));
  BYTE* data = nullptr;
  UINT size = 0;
  ASSERT_TRUE(win::GetProfileBinary("Numbers", "Blob", &data, &size));
  ASSERT_EQ(size, sizeof bytes);
  EXPECT_EQ(std::memcmp(data, bytes, size), 0);
  // The buffer returned belongs to the caller and is released with delete[].
  delete[] data;
  EXPECT_FALSE(win::GetProfileBinary("Numbers", "Word", &data, &size));  // not hexadecimal
  // Removing an entry and a section.
  ASSERT_TRUE(win::WriteProfileString("Settings", "Plain", nullptr));
  EXPECT_EQ(win::GetProfileString("Settings", "Plain", "gone"), "gone");
  // A null entry removes the whole section; the check on "Lines" afterwards shows that the other
  // section is untouched.
  ASSERT_TRUE(win::WriteProfileString("Numbers", nullptr, nullptr));
  EXPECT_EQ(win::GetProfileInt("Numbers", "Count", 5), 5u);
  EXPECT_EQ(win::GetProfileString("Settings", "Lines"), "one\ntwo\r\nthree\\four");
  // A write that cannot replace the file leaves the old one as it was.
  std::string before = testsupport::ReadFile(win::ProfilePath());
  // A process that reaches its file-size limit part-way through the write
  // fails it (even as root).
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write fail with
    // an error that can be reported.
    signal(SIGXFSZ, SIG_IGN);
    // Eight bytes is less than the profile's text, so the limit is met during the write.
    struct rlimit limit = {8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The child reports through its exit code, one number for each kind of failure. It leaves by
    // _exit so that destructors and exit handlers copied from the parent do not run.
    if (win::WriteProfileString("Settings", "New", "value")) _exit(1);
    // The first failure is kept with its reason, once for many writes, and
    // taken only once.
    if (win::WriteProfileInt("Settings", "Other", 2)) _exit(1);
    if (win::TakeProfileWriteFailure() != win::ProfilePath() + ": File too large") _exit(2);
    _exit(win::TakeProfileWriteFailure().empty() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the write did not fail, or its reason was not kept once (exit " << WEXITSTATUS(status) << ")";
  EXPECT_EQ(testsupport::ReadFile(win::ProfilePath()), before);
  EXPECT_TRUE(win::WriteProfileString("Settings", "New", "value"));
  // The child's failure was recorded in its own memory; in the parent there is none to take.
  EXPECT_EQ(win::TakeProfileWriteFailure(), "");
}

// A dialog's many writes replace the file once, as the batch ends; reads
// in between see them, and what goes wrong is kept as for a single write.
TEST(Profile, ABatchReplacesTheFileOnceAsItEnds) {
  testsupport::TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  win::SetDataFolderNames("Corvantis", "Folinar");
  const std::string path = win::ProfilePath();
  // Tells a replaced file from one left alone: a new file in its place has another inode number. A
  // missing file counts as 0.
  auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(win::WriteProfileString("Kept", "Old", "1"));
  const ino_t first = inode();
  {
    win::ProfileWriteBatch outer;
    ASSERT_TRUE(win::WriteProfileInt("Split", "Pages", 7));
    {
      // Its end must not write: the inode and text checked below, with the outer batch still open,
      // are those from before.
      win::ProfileWriteBatch inner;  // a store inside another: still one replacement
      ASSERT_TRUE(win::WriteProfileString("Split", "Name", "a=b"));
    }
    ASSERT_TRUE(win::WriteProfileString("Kept", "Old", nullptr));
    // Removing a section that does not exist succeeds and leaves no trace in the file.
    ASSERT_TRUE(win::WriteProfileString("Gone", nullptr, nullptr));  // nothing to remove
    EXPECT_EQ(win::GetProfileInt("Split", "Pages", 0), 7u);
    EXPECT_EQ(win::GetProfileString("Split", "Name"), "a=b");
    EXPECT_EQ(win::GetProfileString("Kept", "Old", "none"), "none");
    EXPECT_EQ(inode(), first);  // the file is still the one before the batch
    EXPECT_EQ(testsupport::ReadFile(path), "[Kept]\nOld=1\n");
  }
  EXPECT_NE(inode(), first);
  // The emptied section keeps its heading, and Name=a=b shows that the first equals sign ends the
  // key.
  EXPECT_EQ(testsupport::ReadFile(path), "[Kept]\n[Split]\nPages=7\nName=a=b\n");
  EXPECT_EQ(win::GetProfileString("Split", "Name"), "a=b");
  // A batch that changes nothing leaves the file as it is.
  const ino_t second = inode();
  {
    win::ProfileWriteBatch same;
    ASSERT_TRUE(win::WriteProfileInt("Split", "Pages", 7));
  }
  EXPECT_EQ(inode(), second);

  // The replacement fails as the batch ends: the old file stays and the
  // reason is kept once.
  const std::string before = testsupport::ReadFile(path);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    {
      win::ProfileWriteBatch batch;
      // Inside a batch the write only changes the pending text, so it succeeds despite the limit
      // and no failure is recorded yet. The file is written when the block closes, and the reason
      // can be taken only after that.
      if (!win::WriteProfileString("Split", "New", "value")) _exit(1);
      if (!win::TakeProfileWriteFailure().empty()) _exit(2);
    }
    if (win::TakeProfileWriteFailure() != path + ": File too large") _exit(3);
    _exit(win::TakeProfileWriteFailure().empty() ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(testsupport::ReadFile(path), before);

  // A profile that cannot be read is not written over inside a batch either.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  // A FIFO under the profile's name exists but is no readable profile. The write is refused at
  // once, not deferred to the end of the batch, since storing would replace contents nobody has
  // read.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  {
    win::ProfileWriteBatch batch;
    EXPECT_FALSE(win::WriteProfileString("Split", "New", "value"));
  }
  struct stat st {};
  // Looks at the name itself: the FIFO must still stand there after the batch has ended.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The refusal was already told by the return value, so it is not also kept as a write failure.
  EXPECT_EQ(win::TakeProfileWriteFailure(), "");
}

}  // namespace
