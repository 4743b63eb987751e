// Sequence files in both forms: the XML form read and converted into the
// cabinet layout the player reads, its rejections, the nesting bound that
// keeps the recursive parser safe, and the cabinet form read as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <string>

#include "../PluginTestSupport.h"
#include "BatchRunSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "automation/BatchCommands.h"
#include "automation/SequenceFiles.h"
#include "automation/SequencePlayer.h"
#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"

namespace {

using nlohmann::json;

class SequenceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // The cabinet as the stream format writes it, parsed back as JSON.
  json Entries(const CAcrobatCab& cab) {
    std::string path = dir / "dump.json";
    EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab.GetCabinet()));
    return json::parse(testsupport::ReadFile(path))["entries"];
  }

  json Convert(const std::string& xml) {
    CSEQUWorkflow workflow;
    EXPECT_TRUE(LoadSequenceXMLText(workflow, xml)) << ToNarrow(workflow.m_errorText).GetString();
    CAcrobatCab cab;
    EXPECT_TRUE(ConvertSequenceToCab(workflow, cab));
    return Entries(cab);
  }

  testsupport::TempDir dir;
};

std::string Nested(int levels) {
  std::string xml = "<Workflow><Group><Command name=\"C\">";
  int items = levels - 3;
  for (int i = 0; i < items; ++i) xml += "<Items name=\"n\">";
  for (int i = 0; i < items; ++i) xml += "</Items>";
  return xml + "</Command></Group></Workflow>";
}

TEST_F(SequenceFilesTest, XmlFormConvertsToTheCabinetLayout) {
  // Every item type, a type written with the wrong case, empty numbers, a
  // repeated name, an empty container, Base64 across lines, commands of two
  // groups numbered as one list, and a Folder first among the sources.
  json entries = Convert(R"(<?xml version="1.0" encoding="UTF-8"?>
<Workflow title="T" description="D">
  <Sources>
    <Folder path="/data/in"/>
    <File path=""/>
    <File path="/data/one.pdf"/>
  </Sources>
  <Ignored/>
  <Group label="first">
    <Command name="Split   " pauseBefore="false" promptUser="false">
      <Items name="ignored-root-name">
        <Item name="Flag" type="boolean" value="TRUE"/>
        <Item name="Off" type="boolean" value="yes"/>
        <Item name="Title" type="text" value="Grüße"/>
        <Item name="Count" type="integer" value="  -12abc"/>
        <Item name="Least" type="integer" value="-2147483648"/>
        <Item name="NoCount" type="integer" value=""/>
        <Item name="Ratio" type="double" value="2.5e1x"/>
        <Item name="NoRatio" type="double" value=""/>
        <Item name="Str" type="string" value="bytes é"/>
        <Item name="Kind" type="atom" value="Standard"/>
        <Item name="Nothing" type="null"/>
        <Item name="Blob" type="binary" value="aGVs&#10;bG8h=="/>
        <Item name="Wrong" type="Integer" value="5"/>
        <Item name="Untyped" value="5"/>
        <Item name="Twice" type="integer" value="1"/>
        <Item name="Twice" type="text" value="later"/>
        <Items name="Empty"/>
        <Items name="Sub"><Item name="Inner" type="integer" value="7"/></Items>
      </Items>
      <Items><Item name="Merged" type="boolean" value="true"/></Items>
    </Command>
  </Group>
  <Group label="empty"/>
  <Group label="second"><Command name="JavaScript"/></Group>
</Workflow>)");

  json expected = R"({
    "Commands": {"cab": {
      "0": {"cab": {
        "HandlerName": {"atom": "Split"}, "Title": {"text": "Split"},
        "Config": {"cab": {"UIPolicy": {"int": 3}}},
        "Params": {"cab": {
          "Flag": {"bool": true}, "Off": {"bool": false}, "Title": {"text": "Grüße"},
          "Count": {"int": -12}, "Least": {"int": -2147483648}, "Ratio": {"double": 25.0},
          "Str": {"string": "bytes é"}, "Kind": {"atom": "Standard"}, "Nothing": {"null": null},
          "Blob": {"binary": "aGVsbG8h"}, "Twice": {"text": "later"},
          "Empty": {"cab": {}}, "Sub": {"cab": {"Inner": {"int": 7}}},
          "Merged": {"bool": true}}}}},
      "1": {"cab": {
        "HandlerName": {"atom": "JavaScript"}, "Title": {"text": "JavaScript"},
        "Config": {"cab": {"UIPolicy": {"int": 3}}}, "Params": {"cab": {}}}}}},
    "Input": {"cab": {
      "FileVariation": {"int": 1},
      "PreselectedFilesPaths": {"cab": {
        "0": {"cab": {"FS": {"atom": "DOS"}, "DIText": {"text": "/data/in"}, "DI": {"string": "/data/in"}}},
        "1": {"cab": {"FS": {"atom": "DOS"}, "DIText": {"text": "/data/one.pdf"}, "DI": {"string": "/data/one.pdf"}}}}}}},
    "Output": {"cab": {"FileVariation": {"int": 3}}}
  })"_json;
  EXPECT_EQ(entries, expected) << entries.dump(1);
}

TEST_F(SequenceFilesTest, InputVariationFollowsTheFirstSource) {
  const struct {
    const char* sources;
    int variation;
  } cases[] = {
      {"", 2},  // no sources: the player asks for files
      {"<Sources/>", 2},
      {"<Sources><File path=\"/a.pdf\"/><Folder path=\"/b\"/></Sources>", 0},
      {"<Sources><Other path=\"/a.pdf\"/></Sources>", 0},
      {"<Sources><Folder path=\"/b\"/><File path=\"/a.pdf\"/></Sources>", 1},
  };
  for (const auto& c : cases) {
    json entries = Convert(std::string("<Workflow>") + c.sources + "<Group><Command name=\"X\"/></Group></Workflow>");
    EXPECT_EQ(entries["Input"]["cab"]["FileVariation"]["int"], c.variation) << c.sources;
  }
}

TEST_F(SequenceFilesTest, XmlFormRejections) {
  const struct {
    std::string xml;
    bool hasErrorText;
  } cases[] = {
      {"<workflow><Group><Command name=\"X\"/></Group></workflow>", false},  // case matters
      {"<Workflow><Group label=\"g\"/></Workflow>", false},                  // no command
      {"<Workflow><Command name=\"X\"/></Workflow>", false},                 // not in a group
      {"{\"FolinarCabinet\": 1}", true},                                     // not XML
      {"<Workflow><Group>", true},                                           // cut short
      {"", true},
      {"<Workflow><Group><Command name=\"X\"><Items><Item name=\"N\" type=\"integer\" value=\"2147483648\"/>"
       "</Items></Command></Group></Workflow>",
       true},
      {"<Workflow><Group><Command name=\"X\"><Items><Item name=\"N\" type=\"integer\" value=\"-2147483649\"/>"
       "</Items></Command></Group></Workflow>",
       true},
      {"<Workflow><Group><Command name=\"X\"><Items><Item name=\"N\" type=\"integer\" value=\"99999999999999999999\"/>"
       "</Items></Command></Group></Workflow>",
       true},
      {"<Workflow><Group><Command name=\"X\"><Items><Item name=\"D\" type=\"double\" value=\"1e400\"/>"
       "</Items></Command></Group></Workflow>",
       true},
      {Nested(kMaxSequenceNesting + 1), true},
      {Nested(100000), true},
      {"<?x >" + Nested(100000), true},  // not hidden behind a processing instruction
      {"<!-- -->" + Nested(100000), true},
  };
  for (const auto& c : cases) {
    CSEQUWorkflow workflow;
    EXPECT_FALSE(LoadSequenceXMLText(workflow, c.xml)) << c.xml.substr(0, 120);
    EXPECT_EQ(!workflow.m_errorText.IsEmpty(), c.hasErrorText) << c.xml.substr(0, 120);
    EXPECT_TRUE(workflow.m_groups.empty());
  }
  // A value out of range is named with its item, as the file writes both.
  CSEQUWorkflow named;
  EXPECT_FALSE(
      LoadSequenceXMLText(named,
                          "<Workflow><Group><Command name=\"X\"><Items><Item name=\"Z\xC3\xA4hler \xF0\x9F\x9A\x80\" "
                          "type=\"integer\" value=\"2147483648\"/></Items></Command></Group></Workflow>"));
  EXPECT_STREQ(ToNarrow(named.m_errorText).GetString(),
               "The value \"2147483648\" of item \"Z\xC3\xA4hler \xF0\x9F\x9A\x80\" is out of range.");
  // The deepest nesting allowed still reads, and its cabinet is that deep.
  CSEQUWorkflow deepest;
  EXPECT_TRUE(LoadSequenceXMLText(deepest, Nested(kMaxSequenceNesting)));
}

// The parser steps over a whole UTF-8 character from its first byte: text
// that ends inside one, or hides a zero byte in one, is refused before it
// could read past the text (the sanitizer build sees any such read).
TEST_F(SequenceFilesTest, XmlThatIsNotWholeUtf8IsRefusedUnparsed) {
  const std::string head = "<Workflow><Group><Command name=\"X\" note=\"";
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (const std::string& tail : {std::string(), std::string("\x80"), std::string("\x80\x80")}) {
      const std::string xml = head + std::string(1, static_cast<char>(lead)) + tail;
      CSEQUWorkflow workflow;
      EXPECT_FALSE(LoadSequenceXMLText(workflow, xml)) << lead;
      EXPECT_FALSE(workflow.m_errorText.IsEmpty()) << lead;
    }
  }
  const struct {
    const char* what;
    std::string xml;
    const char* error;  // the start of the reason, "" for the parser's own
  } cases[] = {
      {"a zero byte after a lead byte", head + "\xD1" + std::string(1, '\0') + "\"/></Group></Workflow>",
       "The file is not UTF-8 text: byte 42 is "},
      {"a zero byte alone", "<Workflow>" + std::string(1, '\0') + "</Workflow>",
       "The file is not UTF-8 text: byte 11 is zero."},
      {"a Latin-1 letter before the closing quote", head + "caf\xE9\"/></Group></Workflow>",
       "The file is not UTF-8 text: byte 45 is not part of a valid UTF-8 character."},
      {"an encoded surrogate", head + "\xED\xA0\x80\"/></Group></Workflow>", "The file is not UTF-8 text"},
      {"cut inside a comment", "<Workflow><!-- \xE2\x82\xAC", ""},
      {"cut inside a tag name", "<Workflow><Gro", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSEQUWorkflow workflow;
    EXPECT_FALSE(LoadSequenceXMLText(workflow, c.xml));
    EXPECT_FALSE(workflow.m_errorText.IsEmpty());
    EXPECT_EQ(std::string(ToNarrow(workflow.m_errorText).GetString()).rfind(c.error, 0), 0u)
        << ToNarrow(workflow.m_errorText).GetString();
  }
  // Whole UTF-8 of every length still reads, a byte-order mark included.
  CSEQUWorkflow workflow;
  EXPECT_TRUE(LoadSequenceXMLText(workflow,
                                  "\xEF\xBB\xBF<Workflow title=\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"><Group>"
                                  "<Command name=\"X\"/></Group></Workflow>"))
      << ToNarrow(workflow.m_errorText).GetString();
  EXPECT_STREQ(workflow.m_title.GetString(), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST_F(SequenceFilesTest, NestingCountStepsOverMarkupThatIsNoElement) {
  const struct {
    const char* xml;
    int depth;
  } cases[] = {
      {"<a><b/><c><d></d></c></a>", 3},
      {"<?xml version=\"1.0\"?><!DOCTYPE a><!-- <x><y><z> --><a/>", 1},
      {"<a t=\"<b><c>\" u='>'><![CDATA[<x><y>]]></a>", 1},
      {"<a><b><c>", 3},       // unclosed: counted as far as it goes
      {"<?pi ><a><b>?>", 2},  // the parser may end it at the first '>'
      {"<!x ><a><b>", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlNestingDepth(c.xml, 64), c.depth) << c.xml;
}

TEST_F(SequenceFilesTest, FileFormsAndTheOrderTheyAreTried) {
  // A cabinet sequence written by hand, as a user writes one.
  std::string cabPath = dir / "seq.json";
  testsupport::WriteFile(cabPath, R"({"FolinarCabinet": 1, "entries": {
    "Commands": {"cab": {"0": {"cab": {"HandlerName": {"atom": "X"}, "Params": {"cab": {}}, "Config": {"cab": {}}}}}},
    "Input": {"cab": {"FileVariation": {"int": 0}}},
    "Output": {"cab": {"FileVariation": {"int": 2}}}}})");
  std::string xmlPath = dir / "seq.sequ";
  testsupport::WriteFile(xmlPath, "<Workflow><Group><Command name=\"Y\"/></Group></Workflow>");
  std::string textPath = dir / "notes.txt";
  testsupport::WriteFile(textPath, "neither form");

  CAcrobatCab cab;
  EXPECT_TRUE(LoadSequenceCab(cab, ToWide(CStringA(cabPath.c_str()))));
  EXPECT_EQ(Entries(cab)["Output"]["cab"]["FileVariation"]["int"], 2);
  EXPECT_FALSE(LoadSequenceCab(cab, ToWide(CStringA(xmlPath.c_str()))));
  EXPECT_FALSE(cab.IsValid());
  EXPECT_FALSE(LoadSequenceCab(cab, ToWide(CStringA((dir / "missing.json").c_str()))));

  CStringW error;
  ASSERT_TRUE(LoadSequenceFile(cab, ToWide(CStringA(xmlPath.c_str())), &error));
  EXPECT_EQ(Entries(cab)["Commands"]["cab"]["0"]["cab"]["HandlerName"]["atom"], "Y");
  ASSERT_TRUE(LoadSequenceFile(cab, ToWide(CStringA(cabPath.c_str())), &error));
  EXPECT_EQ(Entries(cab)["Commands"]["cab"]["0"]["cab"]["HandlerName"]["atom"], "X");
  EXPECT_FALSE(LoadSequenceFile(cab, ToWide(CStringA(textPath.c_str())), &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_FALSE(LoadSequenceFile(cab, ToWide(CStringA((dir / "missing.sequ").c_str())), &error));
  EXPECT_FALSE(cab.IsValid());
  EXPECT_FALSE(LoadSequenceFile(cab, ToWide(CStringA(dir.path().c_str())), &error));  // a folder
  EXPECT_FALSE(cab.IsValid());
  std::string deep = dir / "deep.sequ";
  testsupport::WriteFile(deep, Nested(100000));
  EXPECT_FALSE(LoadSequenceFile(cab, ToWide(CStringA(deep.c_str())), &error));
  EXPECT_NE(std::string(ToNarrow(error).GetString()).find("nested deeper than 64"), std::string::npos)
      << ToNarrow(error).GetString();
  EXPECT_FALSE(cab.IsValid());
  std::string deepJson = dir / "deep.json";
  std::string nested = R"({"FolinarCabinet": 1, "entries": )";
  for (int i = 0; i < 100000; ++i) nested += R"({"a": {"cab": )";
  testsupport::WriteFile(deepJson, nested + "{}" + std::string(200000, '}') + "}");
  EXPECT_FALSE(LoadSequenceFile(cab, ToWide(CStringA(deepJson.c_str())), &error));
  EXPECT_FALSE(cab.IsValid());
}

}  // namespace

namespace {

// Every example of the sequence-file documentation reads in its own form,
// with the commands, inputs and outputs its text describes.
TEST_F(SequenceFilesTest, TheDocumentedExamplesRead) {
  std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/sequence-files.md");
  int examples = 0;
  for (const auto& block : testsupport::RegexFindAll(doc, "```(json|xml)\n([\\s\\S]*?)```")) {
    std::string kind = block[1];
    std::string path = dir / ("example-" + std::to_string(examples++) + "." + kind);
    testsupport::WriteFile(path, block[2]);
    CAcrobatCab cab;
    if (kind == "json") {
      ASSERT_TRUE(LoadSequenceCab(cab, ToWide(CStringA(path.c_str()))));
      json entries = Entries(cab);
      EXPECT_EQ(entries["Commands"]["cab"]["0"]["cab"]["HandlerName"]["atom"], "CRVT_Folinar_DeletePageRanges");
      EXPECT_EQ(entries["Input"]["cab"]["PreselectedFolderPath"]["cab"]["DI"]["string"], "/home/zoe/in");
      EXPECT_EQ(entries["Output"]["cab"]["FileVariation"]["int"], 0);
      EXPECT_EQ(entries["Output"]["cab"]["InsertBeforeBaseName"]["string"], "cut-");
    } else {
      CStringW error;
      ASSERT_TRUE(LoadSequenceFile(cab, ToWide(CStringA(path.c_str())), &error)) << ToNarrow(error).GetString();
      json entries = Entries(cab);
      EXPECT_EQ(entries["Commands"]["cab"]["0"]["cab"]["HandlerName"]["atom"], "JavaScript");
      EXPECT_EQ(entries["Commands"]["cab"]["0"]["cab"]["Params"]["cab"]["ScriptCode"]["text"],
                "this.info.Title = 'Scan';");
      EXPECT_EQ(entries["Commands"]["cab"]["1"]["cab"]["HandlerName"]["atom"], "CRVT_Folinar_DeletePageRanges");
      EXPECT_EQ(entries["Commands"]["cab"]["2"]["cab"]["Params"]["cab"]["PreselectedFolderPath"]["text"],
                "/home/zoe/done");
      EXPECT_EQ(entries["Input"]["cab"]["FileVariation"]["int"], 0);
      EXPECT_EQ(entries["Input"]["cab"]["PreselectedFilesPaths"]["cab"]["1"]["cab"]["DI"]["string"],
                "/home/zoe/scans/b.pdf");
      EXPECT_EQ(entries["Output"]["cab"]["FileVariation"]["int"], 3);
    }
  }
  EXPECT_EQ(examples, 2);
}

}  // namespace

namespace {

// Every example of the documentation played, with its paths moved into a
// test folder, on files reportlab wrote: the outputs it describes pass
// qpdf's check with the pages and text expected, and the inputs keep their
// bytes.
TEST_F(SequenceFilesTest, TheDocumentedExamplesPlay) {
  std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/sequence-files.md");
  std::string home = dir / "zoe";
  for (const char* folder : {"", "/in", "/out", "/scans", "/done"}) ::mkdir((home + folder).c_str(), 0755);
  std::map<std::string, std::string> inputs;
  for (const char* name : {"in/x.pdf", "in/y.pdf", "scans/a.pdf", "scans/b.pdf"}) {
    std::string path = home + "/" + name;
    testsupport::MakePdf(path, 3);
    inputs[path] = testsupport::ReadFile(path);
  }
  RegisterBatchCommands();
  ASSERT_TRUE(OpenLogFile(ToWide((dir / "run.log").c_str()), false));
  int played = 0;
  for (const auto& block : testsupport::RegexFindAll(doc, "```(json|xml)\n([\\s\\S]*?)```")) {
    std::string text = testsupport::ReplaceAll(block[2], "/home/zoe", home);
    std::string path = dir / ("played-" + std::to_string(played++) + "." + block[1]);
    testsupport::WriteFile(path, text);
    CAcrobatCab cab;
    CStringW error;
    ASSERT_TRUE(LoadSequenceFile(cab, ToWide(CStringA(path.c_str())), &error)) << ToNarrow(error).GetString();
    CRun run;
    CSequencePlayer player(run);
    player.Run(cab, nullptr);
    EXPECT_TRUE(player.Succeeded()) << path;
  }
  FlushLog();
  std::string log = testsupport::ReadFile(dir / "run.log");
  CloseLogFile();
  EXPECT_EQ(played, 2);
  // The cabinet example: the first page gone, named with prefix and suffix.
  // The XML example: the last page gone, saved under the input's name.
  const struct {
    const char* output;
    const char* firstWords;
  } outputs[] = {
      {"out/cut-x-v2.pdf", "Page Page"},
      {"out/cut-y-v2.pdf", "Page Page"},
      {"done/a.pdf", "Page Page"},
      {"done/b.pdf", "Page Page"},
  };
  for (const auto& o : outputs) {
    std::string path = home + "/" + o.output;
    ASSERT_TRUE(testsupport::FileExists(path)) << o.output << "\n" << log;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0) << o.output;
    EXPECT_EQ(batchtest::PdfPages(path), 2) << o.output;
  }
  std::string cut = testsupport::Run({"pdftotext", home + "/out/cut-x-v2.pdf", "-"}).out;
  EXPECT_EQ(cut.find("Page 1"), std::string::npos);
  EXPECT_NE(cut.find("Page 3"), std::string::npos);
  std::string done = testsupport::Run({"pdftotext", home + "/done/a.pdf", "-"}).out;
  EXPECT_NE(done.find("Page 1"), std::string::npos);
  EXPECT_EQ(done.find("Page 3"), std::string::npos);
  EXPECT_NE(testsupport::Run({"pdfinfo", home + "/done/a.pdf"}).out.find("Scan"), std::string::npos);
  for (const auto& [path, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(path), bytes) << path;
}

// Whether the process maps the XML parser's library.
const char* ParserMapped() {
  return testsupport::ReadFile("/proc/self/maps").find("/libtinyxml.so") != std::string::npos ? "mapped" : "not mapped";
}

testsupport::CommandResult RunParserChild(const std::string& missing) {
  return testsupport::Run(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=SequenceFilesParserChild.DISABLED_Run"},
      {"FOLINAR_PARSER_CASE=1", "FOLINAR_MISSING_LIBRARY=" + missing});
}

// The XML parser's library is opened when the first sequence in XML is
// read, not with the plug-in (each case in a fresh process: a process opens
// it once). Taken away, that read ends the run as a missing linked library
// ends it: status 127 and the library's name.
TEST(SequenceFilesParser, OpensAtTheFirstXmlReadOrEndsTheRunNamingIt) {
  auto read = RunParserChild("libnothing.so.1");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("plug-in loaded: parser not mapped"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("read 'Title': parser mapped"), std::string::npos) << read.out;

  auto refused = RunParserChild("libtinyxml.so.2.6.2");
  EXPECT_EQ(refused.status, 127) << refused.out;
  EXPECT_NE(refused.err.find("cannot load libtinyxml.so.2.6.2"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("read '"), std::string::npos) << refused.out;
}

// The body the case above runs in a process of its own; skipped when the
// variable is not set.
TEST(SequenceFilesParserChild, DISABLED_Run) {
  if (!std::getenv("FOLINAR_PARSER_CASE")) GTEST_SKIP();
  ASSERT_TRUE(LoadPluginInProcess());
  std::printf("plug-in loaded: parser %s\n", ParserMapped());
  std::fflush(stdout);
  CSEQUWorkflow workflow;
  bool ok = LoadSequenceXMLText(workflow,
                                "<Workflow title=\"Title\"><Group><Command name=\"C\"></Command></Group></Workflow>");
  std::printf("read '%s'%s: parser %s\n", ok ? ToNarrow(workflow.m_title).GetString() : "", ok ? "" : " failed",
              ParserMapped());
}

}  // namespace
