// The check of the plug-in's layers (scripts/check-layers.py) on a small
// tree of its own: three folders in order low < mid < high, and one file
// whose include line each case chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The order is read from its own section only: the list after it is not
// a layer list.
const char kOrder[] =
    "# Architecture\n\n"
    "## Layers of the plug-in\n\n"
    "1. `low/` — the bottom.\n"
    "2. `mid/` — the middle.\n"
    "3. `high` — the top.\n\n"
    "## Something else\n\n"
    "1. `other/` — not a layer.\n";

// Builds a fresh tree for each row, runs the script on it and compares the exit status and a part
// of the message. A row's fault is searched for as a substring, so a row may give just the part it
// is about, as "may not include high" does.
TEST(LayerCheckTest, IncludesGoingDownOrStayingPassAndGoingUpFail) {
  struct Case {
    // Path below the root; its folder must be one that the loop below creates.
    const char* file;
    // The whole line, not just the header's name, because the spelling counts too: spaces round
    // the #, angle brackets, a comment in front.
    const char* include;
    const char* fault;  // what the message says; nullptr when the check passes
  } cases[] = {
      {"plugin/high/A.cpp", "#include \"low/Low.h\"", nullptr},
      {"plugin/mid/A.cpp", "#include \"mid/Mid.h\"", nullptr},
      {"plugin/mid/A.cpp", "#include \"Mid.h\"", nullptr},  // beside the file
      {"plugin/high/A.cpp", "#include \"../mid/Mid.h\"", nullptr},
      {"plugin/low/A.cpp", "#include \"mfc/CString.h\"", nullptr},  // not the plug-in's
      {"plugin/low/A.cpp", "#include <vector>", nullptr},
      {"plugin/low/A.cpp", "// #include \"high/High.h\"", nullptr},
      {"plugin/low/A.cpp", "#include \"high/High.h\"",
       "plugin/low/A.cpp:2: includes high/High.h: low (layer 1) may not include high (layer 3)"},
      {"plugin/mid/A.h", "  #  include \"high/High.h\"", "plugin/mid/A.h:2: includes high/High.h: mid (layer 2)"},
      {"plugin/low/A.cpp", "#include \"../mid/Mid.h\"", "plugin/low/A.cpp:2: includes ../mid/Mid.h: low (layer 1)"},
      {"plugin/low/A.cpp", "#include <mid/Mid.h>", "low (layer 1) may not include mid (layer 2)"},
      {"plugin/low/A.cpp", "#include \"high/Gone.h\"", "may not include high"},  // a header not there (yet)
      {"plugin/low/A.cpp", "#include \"other/Other.h\"",
       "plugin/low/A.cpp:2: includes other/Other.h of folder other, which is not in the order"},
      {"plugin/other/A.cpp", "#include \"low/Low.h\"", "plugin/other/A.cpp: folder other is not in the order"},
  };
  // Each row has its own root, so a file from one row can't cause a message in the next.
  for (const Case& c : cases) {
    TempDir root;
    // plugin/other is made for every row though the order lacks it, so the passing rows also show
    // that an empty unlisted folder is no fault. It also separates two rows: other/Other.h is a
    // fault, while mfc/CString.h, with no such folder under plugin/, passes.
    for (const char* folder : {"docs", "plugin/low", "plugin/mid", "plugin/high", "plugin/other"})
      std::filesystem::create_directories(root / folder);
    WriteFile(root / "docs/architecture.md", kOrder);
    // No header is written for high/Gone.h or other/Other.h, so the faults expected there can't
    // depend on the header being found.
    for (const char* header : {"low/Low.h", "mid/Mid.h", "high/High.h"})
      WriteFile(root / "plugin" + "/" + header, "#pragma once\n");
    WriteFile(root / c.file, std::string("// a file\n") + c.include + "\nint x;\n");
    // The script comes from the source tree but gets the temporary root as its argument, so it
    // judges the small tree and not the project itself.
    auto r =
        testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/scripts/check-layers.py", root.path()});
    std::string what = std::string(c.file) + " with " + c.include + "\n" + r.err;
    // The null test has to come first: string::find must not be given a null pointer.
    if (!c.fault) {
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_NE(r.out.find("every include goes down (low < mid < high)"), std::string::npos) << what;
    } else {
      // Status 1 alone would not do, since Python also ends with 1 on an uncaught exception; the
      // message below tells the two apart.
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_NE(r.err.find(c.fault), std::string::npos) << what;
    }
  }
}

// Here the document varies and the tree stays the same. No source file is written, so a failure
// can only come from reading the order or from matching it to the folders.
TEST(LayerCheckTest, AnOrderThatCannotBeReadFails) {
  struct Case {
    const char* doc;
    const char* message;
  } cases[] = {
      {"# Architecture\n\nNo layers yet.\n", "has no numbered list of folders"},
      {"## Layers of the plug-in\n\n1. `low/`\n2. `low/`\n", "lists low more than once"},
      {"## Layers of the plug-in\n\n1. `low/`\n2. `gone/`\n", "folder gone is in the order but not in plugin/"},
  };
  for (const Case& c : cases) {
    TempDir root;
    std::filesystem::create_directories(root / "docs");
    // With low as the only folder, the row with `gone/` has exactly one listed folder missing, and
    // the row listing low twice has none missing.
    std::filesystem::create_directories(root / "plugin/low");
    WriteFile(root / "docs/architecture.md", c.doc);
    auto r =
        testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/scripts/check-layers.py", root.path()});
    EXPECT_EQ(r.status, 1) << c.doc;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.doc << "\n" << r.err;
  }
}

// The host's and the platform's parts: a folder, or one header below the
// rest of its folder; parts on one item share a layer; includes known to
// go up are listed, and a listed one the file no longer has fails too.
const char kHostOrder[] =
    "## Layers of the plug-in\n\n"
    "1. `low/` — the plug-in.\n\n"
    "## Layers of the host and the platform\n\n"
    "1. `platform/mfc/Types.h` — the value types.\n"
    "2. `platform/win/` — the platform.\n"
    "3. `platform/mfc/` — the rest of the class library.\n"
    "4. `host/pd/`, `host/pde/` — documents and page content.\n"
    "5. `host/av/` — the application.\n\n"
    "Known to go up:\n\n"
    "- `host/pd/Known.cpp` includes `av/App.h`: the log.\n\n"
    "## Something else\n";

// Works like the first test, but with paths from the root, since a layer here may be a folder or a
// single header. Includes are written without host/ or platform/: "pd/Pd.h" stands for
// host/pd/Pd.h.
TEST(LayerCheckTest, HostAndPlatformIncludesGoingUpFail) {
  struct Case {
    const char* file;
    const char* include;
    const char* fault;  // nullptr when the check passes
  } cases[] = {
      {"host/av/A.cpp", "#include \"pd/Pd.h\"", nullptr},
      {"host/pd/A.cpp", "#include \"pde/Pde.h\"", nullptr},  // one layer
      {"host/pde/A.cpp", "#include \"pd/Pd.h\"", nullptr},
      {"platform/win/A.cpp", "#include \"mfc/Types.h\"", nullptr},  // the header below its folder
      {"platform/mfc/A.cpp", "#include \"win/Win.h\"", nullptr},
      {"host/pd/A.cpp", "#include \"Pd.h\"", nullptr},  // beside the file
      {"host/pd/A.cpp", "#include \"av/App.h\"",
       "host/pd/A.cpp:2: includes av/App.h: host/pd/ (layer 4) may not include host/av/ (layer 5)"},
      {"platform/win/A.cpp", "#include \"mfc/Wnd.h\"",
       "platform/win/A.cpp:2: includes mfc/Wnd.h: platform/win/ (layer 2) may not include platform/mfc/ (layer 3)"},
      {"platform/mfc/Types.h", "#include \"win/Win.h\"", "platform/mfc/Types.h (layer 1) may not include"},
      {"host/pd/A.cpp", "#include \"low/Low.h\"", "host/pd/A.cpp:2: includes low/Low.h of the plug-in"},
      {"host/other/A.cpp", "#include \"pd/Pd.h\"", "host/other/A.cpp: its folder is not in the order"},
      {"host/pd/Known.cpp", "#include \"pd/Pd.h\"", "host/pd/Known.cpp is listed as including av/App.h"},
  };
  for (const Case& c : cases) {
    TempDir root;
    // host/other is in no item of the order; the passing rows leave it empty, and one row puts a
    // file there to get the fault.
    for (const char* folder :
         {"docs", "plugin/low", "host/pd", "host/pde", "host/av", "host/other", "platform/win", "platform/mfc"})
      std::filesystem::create_directories(root / folder);
    WriteFile(root / "docs/architecture.md", kHostOrder);
    WriteFile(root / "plugin/low/Low.h", "#pragma once\n");
    // Types.h and Wnd.h share a folder but not a layer: platform/win (layer 2) may include the
    // first (layer 1) and not the second (layer 3).
    for (const char* header : {"host/pd/Pd.h", "host/pde/Pde.h", "host/av/App.h", "platform/win/Win.h",
                               "platform/mfc/Types.h", "platform/mfc/Wnd.h"})
      WriteFile(root / header, "#pragma once\n");
    // The order lists this include as known, and a listed include that is gone is a fault, so
    // without this file the passing rows would fail. It must be written before the row's own file:
    // the last row replaces it with one that lacks the include.
    WriteFile(root / "host/pd/Known.cpp", "#include \"av/App.h\"\n");
    WriteFile(root / c.file, std::string("// a file\n") + c.include + "\nint x;\n");
    auto r =
        testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/scripts/check-layers.py", root.path()});
    std::string what = std::string(c.file) + " with " + c.include + "\n" + r.err;
    if (!c.fault) {
      EXPECT_EQ(r.status, 0) << what;
      // Parts that share an item are joined by a comma, and items by "<", so host/pd/ and
      // host/pde/ appear as one step.
      EXPECT_NE(r.out.find("every include goes down (platform/mfc/Types.h < platform/win/ < platform/mfc/ < "
                           "host/pd/, host/pde/ < host/av/)"),
                std::string::npos)
          << what << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_NE(r.err.find(c.fault), std::string::npos) << what;
    }
  }
}

}  // namespace
