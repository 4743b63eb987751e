// A sequence's input types, the opening and converting of its input files,
// and the saving of its outputs as PDF or through a converter from PDF, on
// files from producers we did not write. Inputs keep their bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "../PluginTestSupport.h"
#include "BatchRunSupport.h"
#include "TestSupport.h"
#include "automation/BatchCommands.h"
#include "automation/SequencePlayer.h"
#include "av/HostApp.h"
#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"

namespace {

using testsupport::ReadFile;

constexpr char kFixtureScript[] = "tests/fixtures/sequence_input_fixtures.py";

CStringArrayW List(std::initializer_list<const char*> items) {
  CStringArrayW list;
  for (const char* item : items) list.Add(ToWide(item));
  return list;
}

std::string Joined(const CStringArrayW& list) {
  std::string text;
  for (int i = 0; i < list.GetSize(); ++i) text += (i ? "," : "") + std::string(ToNarrow(list[i]).GetString());
  return text;
}

class SequenceInputOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures = new testsupport::TempDir;
    auto r =
        testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/" + kFixtureScript, fixtures->path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete fixtures;
    fixtures = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    ASSERT_TRUE(OpenLogFile(ToWide((dir / "run.log").c_str()), false));
    player = std::make_unique<CSequencePlayer>(run);
  }
  void TearDown() override {
    CloseLogFile();
    for (const auto& [path, bytes] : originals) EXPECT_EQ(ReadFile(path), bytes) << path << " was changed";
  }

  // A copy of a fixture file in this test's folder, whose bytes must stay.
  std::string Input(const std::string& name) {
    std::string path = dir / name;
    // The fixture is made as scan.TIF; a test needs it under its lower-case name too.
    std::string source = name == "scan.tif" ? "scan.TIF" : name;
    testsupport::WriteFile(path, ReadFile(*fixtures / source));
    originals[path] = ReadFile(path);
    return path;
  }
  std::string Log() {
    FlushLog();
    return ReadFile(dir / "run.log");
  }
  // The ids of every converter to PDF the host offers.
  CStringArrayW AllConverterIds() {
    CAcrobatCab input;
    input.Attach(ASCabNew());
    CStringArrayW ids, extensions;
    player->LoadInputFileTypes(input, ids, extensions);
    return ids;
  }

  static inline testsupport::TempDir* fixtures = nullptr;
  testsupport::TempDir dir;
  std::map<std::string, std::string> originals;
  CRun run;                                 // the players' run
  std::unique_ptr<CSequencePlayer> player;  // made once the host is there
};

TEST_F(SequenceInputOutputTest, AllowedInputTypes) {
  const struct {
    const char* what;
    const char* options;  // the "SourceFileOptions" entries, as JSON of the settings format; null: none
    std::vector<const char*> playerFormats;
    const char* ids;      // expected allowed ids
    bool hasTif, hasPng;  // expected among the extensions
  } cases[] = {
      {"no options: every converter", nullptr, {}, nullptr, true, true},
      {"Formats empty: none", R"({"Formats": {"cab": {}}})", {}, "", false, false},
      {"Formats lists PNG (case ignored)",
       R"({"Formats": {"cab": {"0": {"string": "COM.folinar.topdf.png"}, "1": {"int": 3}, "2": {"string": "com.folinar.topdf.tiff"}}}})",
       {},
       "COM.folinar.topdf.png",
       false,
       true},
      {"options without Formats: every converter", R"({})", {}, nullptr, true, true},
      {"the player's formats filter", nullptr, {"TIF"}, "com.folinar.topdf.tiff", true, false},
  };
  for (const auto& c : cases) {
    CSequencePlayer p(run);
    for (const char* f : c.playerFormats) p.m_inputFormats.Add(ToWide(f));
    CAcrobatCab input;
    if (c.options) {
      std::string path = dir / "options.json";
      testsupport::WriteFile(
          path, std::string(R"({"FolinarCabinet": 1, "entries": {"SourceFileOptions": {"cab": )") + c.options + "}}}");
      input.Attach(ReadCabFromFile(ToWide(path.c_str())));
      ASSERT_TRUE(input.IsValid()) << c.what;
    } else {
      input.Attach(ASCabNew());
    }
    CStringArrayW ids;
    CStringArrayW extensions = List({"PDF"});
    EXPECT_TRUE(p.LoadInputFileTypes(input, ids, extensions));
    std::string found = "," + Joined(extensions) + ",";
    EXPECT_EQ(found.find(",PDF,") == 0, true) << c.what;
    EXPECT_EQ(found.find(",tif,") != std::string::npos, c.hasTif) << c.what << found;
    EXPECT_EQ(found.find(",png,") != std::string::npos, c.hasPng) << c.what << found;
    if (c.ids) EXPECT_EQ(Joined(ids), c.ids) << c.what;
    else EXPECT_GE(ids.GetSize(), 8) << c.what;
  }
  std::string log = Log();
  EXPECT_NE(log.find("No <Format> section is found in SEQU file. Allowing all input file types."), std::string::npos);
  EXPECT_NE(log.find("WARNING: List of allowed PDF converters is empty."), std::string::npos);
}

TEST_F(SequenceInputOutputTest, OpeningAndConvertingInputs) {
  CStringArrayW all = AllConverterIds();
  const struct {
    const char* name;
    CStringArrayW ids;
    bool opens;
    int pages;
  } cases[] = {
      {"doc.pdf", {}, true, 3},
      {"scan.TIF", all, true, 1},                               // extensions compared ignoring case
      {"pic.png.xyz", all, true, 1},                            // XYZ has no converter; then png
      {"pic.png", List({"com.folinar.topdf.tiff"}), false, 0},  // its converter is not allowed
      {"pic.png", {}, false, 0},
      {"data.xyz", all, false, 0},
      {"missing.pdf", all, false, 0},
  };
  for (const auto& c : cases) {
    std::string path = std::string(c.name) == "missing.pdf" ? dir / c.name : Input(c.name);
    CAcrobatDoc doc;
    EXPECT_EQ(player->OpenInputDocument(ToWide(path.c_str()), doc, c.ids), c.opens) << c.name;
    EXPECT_EQ(doc.GetPDDoc() != nullptr, c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(doc.GetPageCount(), c.pages) << c.name;
    }
    doc.Close();
  }
  // A converter that cannot convert synchronously is never used, even as
  // the only one for its extension.
  ASSERT_TRUE(host::SetToPdfConverterCanDoSync("com.folinar.topdf.png", false));
  CAcrobatDoc doc;
  EXPECT_FALSE(player->OpenInputDocument(ToWide(Input("pic.png").c_str()), doc, all));
  host::SetToPdfConverterCanDoSync("com.folinar.topdf.png", true);
  EXPECT_EQ(doc.GetPDDoc(), nullptr);

  std::string log = Log();
  EXPECT_NE(log.find("File extension has been matched : png"), std::string::npos) << log;
  EXPECT_NE(log.find("File conversion failed. No file convertor found or invalid file format."), std::string::npos);
  EXPECT_NE(log.find("File does not exist or is exclusively used by another application."), std::string::npos);
}

// The "Output" cabinet of a case, from the settings format.
CAcrobatCab* OutputCab(const std::string& dir, const std::string& entries) {
  std::string path = dir + "/output.json";
  testsupport::WriteFile(path, R"({"FolinarCabinet": 1, "entries": {)" + entries + "}}");
  auto* cab = new CAcrobatCab;
  cab->Attach(ReadCabFromFile(ToWide(path.c_str())));
  return cab;
}

TEST_F(SequenceInputOutputTest, SavingOutputs) {
  std::string out = dir / "out";
  ::mkdir(out.c_str(), 0755);
  // A folder standing where the output file would go: the save must fail.
  ::mkdir((dir / "blocked.pdf").c_str(), 0755);
  testsupport::WriteFile(dir / "blocked.pdf/keep", "x");
  std::string named = R"("AddToBaseName": {"bool": true}, "InsertBeforeBaseName": {"string": "A_"},
                        "InsertAfterBaseName": {"text": "_B"})";
  const struct {
    const char* what;
    const char* input;
    std::string output;
    bool saved;
    const char* written;  // the file expected, below the test folder; null: none
  } cases[] = {
      {"variation 3 saves nothing", "doc.pdf", R"("FileVariation": {"int": 3})", true, nullptr},
      {"beside the input, prefix and suffix", "doc.pdf", named, true, "A_doc_B.pdf"},
      {"the name taken: the next free one", "doc.pdf", named, true, "A_doc_B (1).pdf"},
      {"into the preselected folder", "doc.pdf",
       R"("FileVariation": {"int": 0}, "PreselectedFolderPath": {"cab": {"DI": {"string": ")" + out + R"("}}})", true,
       "out/doc.pdf"},
      {"variation 0 without a folder", "doc.pdf", R"("FileVariation": {"int": 0})", false, nullptr},
      {"a folder chosen by the user", "doc.pdf", R"("FileVariation": {"int": 1})", false, nullptr},
      {"an unknown variation", "doc.pdf", R"("FileVariation": {"int": 9})", false, nullptr},
      // The unprocessed input copied there would land inside the folder.
      {"a failed save copies nothing", "blocked.pdf", R"("DontOverwrite": {"bool": false})", false, nullptr},
      {"a TIFF input as TIFF beside itself", "scan.tif", R"("HandlerUniqueID": {"string": "com.adobe.acrobat.tiff"})",
       true, "scan (1).tif"},
      {"a converted picture as PDF beside it", "pic.png", R"("OptimizePDF": {"bool": false})", true, "pic.pdf"},
      {"a converter the host lacks", "doc.pdf", R"("HandlerUniqueID": {"string": "com.example.none"})", false, nullptr},
  };
  CStringArrayW all = AllConverterIds();
  for (const auto& c : cases) {
    // The blocked case saves a PDF opened from elsewhere under the name of
    // the folder that stands in its way.
    std::string input = std::string(c.input) == "blocked.pdf" ? dir / "blocked.pdf" : Input(c.input);
    std::string opened = std::string(c.input) == "blocked.pdf" ? Input("doc.pdf") : input;
    auto before = testsupport::Run({"find", dir.path(), "-type", "f"}).out;
    CAcrobatDoc doc;
    ASSERT_TRUE(player->OpenInputDocument(ToWide(opened.c_str()), doc, all)) << c.what;
    std::unique_ptr<CAcrobatCab> output(OutputCab(dir.path(), c.output));
    ASSERT_TRUE(output->IsValid()) << c.what;
    EXPECT_EQ(player->SaveOutputDocument(ToWide(input.c_str()), doc, *output), c.saved) << c.what;
    doc.Close();
    std::remove((dir / "output.json").c_str());
    auto after = testsupport::Run({"find", dir.path(), "-type", "f"}).out;
    if (!c.written) {
      EXPECT_EQ(after, before) << c.what;
      continue;
    }
    std::string written = dir / c.written;
    ASSERT_TRUE(testsupport::FileExists(written)) << c.what << "\n" << after;
    if (written.ends_with(".pdf")) {
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", written}).status, 0) << c.what;
      bool picture = std::string(c.input) == "pic.png";
      EXPECT_EQ(batchtest::PdfPages(written), picture ? 1 : 3) << c.what;
      if (!picture) {
        EXPECT_NE(testsupport::Run({"pdftotext", written, "-"}).out.find("Page 3"), std::string::npos) << c.what;
      }
    } else {
      EXPECT_EQ(ReadFile(written).substr(0, 2), "II") << c.what;  // a little-endian TIFF
    }
  }
  EXPECT_NE(Log().find("Conversion status : Failed"), std::string::npos);
}

// The command mode's destination replaces the sequence's: a folder takes
// the output name, a file path is the whole output path (its extension
// replaced), and a folder chosen in a dialog is not asked for.
TEST_F(SequenceInputOutputTest, AlternativeDestination) {
  std::string alt = dir / "alt";
  ::mkdir(alt.c_str(), 0755);
  const struct {
    std::string destination;
    int variation;
    const char* written;
  } cases[] = {
      {alt, 2, "alt/doc.pdf"},
      {alt + "/", 1, "alt/doc (1).pdf"},
      {alt + "/result.dat", 2, "alt/result.pdf"},
      {alt, 0, "alt/doc (2).pdf"},
  };
  CStringArrayW all = AllConverterIds();
  std::string input = Input("doc.pdf");
  player->m_alternativeDestinationMode = true;
  for (const auto& c : cases) {
    player->m_alternativeDestination = ToWide(c.destination.c_str());
    CAcrobatDoc doc;
    ASSERT_TRUE(player->OpenInputDocument(ToWide(input.c_str()), doc, all));
    std::unique_ptr<CAcrobatCab> output(
        OutputCab(dir.path(), R"("FileVariation": {"int": )" + std::to_string(c.variation) + "}"));
    EXPECT_TRUE(player->SaveOutputDocument(ToWide(input.c_str()), doc, *output)) << c.destination;
    doc.Close();
    EXPECT_EQ(batchtest::PdfPages(dir / c.written), 3) << c.destination;
  }
}

}  // namespace
