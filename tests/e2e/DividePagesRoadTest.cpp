// Dividing pages through the host program, by its menu item and by its
// toolbar button, on reportlab and raw-object files (rotation, a crop box
// off the origin, landscape pages, an outline and page labels); the results
// read by qpdf, pdfinfo and pdftotext -cropbox.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Twenty-five Letter pages with "TopN" high and "LowN" low on each.
const char kLetters[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "for n in range(1, 26):\n"
    "    c.drawString(40, 750, 'Top%d' % n); c.drawString(400, 40, 'Low%d' % n); c.showPage()\n"
    "c.save()\n";

// The end of the raw-object fixtures below: the objects of `objs` written
// with their cross-reference table, then rewritten by qpdf.
#define WRITE_RAW_OBJECTS                                                                                    \
  "out = b'%PDF-1.4\\n'\n"                                                                                   \
  "offsets = {}\n"                                                                                           \
  "for n in sorted(objs):\n"                                                                                 \
  "    offsets[n] = len(out)\n"                                                                              \
  "    out += ('%d 0 obj\\n%s\\nendobj\\n' % (n, objs[n])).encode()\n"                                       \
  "size = max(objs) + 1\n"                                                                                   \
  "xref = len(out)\n"                                                                                        \
  "out += ('xref\\n0 %d\\n0000000000 65535 f \\n' % size).encode()\n"                                        \
  "for n in range(1, size):\n"                                                                               \
  "    out += (('%010d 00000 n \\n' % offsets[n]) if n in offsets else '0000000000 65535 f \\n').encode()\n" \
  "out += ('trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (size, xref)).encode()\n"  \
  "open(sys.argv[1] + '.raw', 'wb').write(out)\n"                                                            \
  "subprocess.run(['qpdf', sys.argv[1] + '.raw', sys.argv[1]], check=True)\n"

// Six pages written object by object, then rewritten by qpdf: page 1 with
// a crop box off the origin, page 2 portrait turned by 90 (landscape as
// shown), page 4 landscape; an outline entry and page labels.
const char kRaw[] =
    "import subprocess, sys\n"
    "pages = [([0,0,612,792],[50,60,562,760],0), ([0,0,612,792],None,90), ([0,0,612,792],None,0),\n"
    "         ([0,0,792,612],None,0), ([0,0,612,792],None,0), ([0,0,612,792],None,0)]\n"
    "objs = {1: '<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>',\n"
    "        3: '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',\n"
    "        20: '<< /Type /Outlines /First 21 0 R /Last 21 0 R /Count 1 >>',\n"
    "        21: '<< /Title (Start) /Parent 20 0 R /Dest [30 0 R /Fit] >>'}\n"
    "kids = []\n"
    "for i, (media, crop, rot) in enumerate(pages):\n"
    "    p, c = 30 + 2 * i, 31 + 2 * i\n"
    "    kids.append('%d 0 R' % p)\n"
    "    w, h = media[2], media[3]\n"
    "    text = 'BT /F1 12 Tf 70 %d Td (Pg%d) Tj ET BT /F1 12 Tf %d 80 Td (Lo%d) Tj ET' % (h - 70, i + 1, w - 120, i + "
    "1)\n"
    "    objs[c] = '<< /Length %d >>\\nstream\\n%s\\nendstream' % (len(text), text)\n"
    "    extra = (' /CropBox [%s]' % ' '.join(map(str, crop)) if crop else '') + (' /Rotate %d' % rot if rot else '')\n"
    "    objs[p] = '<< /Type /Page /Parent 2 0 R /MediaBox [%s]%s /Resources << /Font << /F1 3 0 R >> >> /Contents %d "
    "0 R >>' % (' '.join(map(str, media)), extra, c)\n"
    "objs[2] = '<< /Type /Pages /Kids [%s] /Count %d >>' % (' '.join(kids), len(kids))\n" WRITE_RAW_OBJECTS;

// Each page's crop box from qpdf's JSON, "l b r t" rounded, joined by "|".
const char kCropBoxes[] =
    "import json, subprocess, sys\n"
    "d = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)\n"
    "objs = d['qpdf'][1]\n"
    "def val(v):\n"
    "    o = objs.get('obj:' + v) if isinstance(v, str) else None\n"
    "    return o['value'] if o and 'value' in o else v\n"
    "out = []\n"
    "for p in d['pages']:\n"
    "    o = val(p['object'])\n"
    "    box = val(o.get('/CropBox', o.get('/MediaBox')))\n"
    "    out.append(' '.join('%g' % round(float(val(x)), 1) for x in box))\n"
    "print('|'.join(out))\n";

// Four Letter pages turned by 0, 90, 180 and 270, each with "HeadN" where
// it reads first as shown (top of a page shown upright, left of one shown
// wide) and "FootN" where it reads last; the first page has a trim box.
const char kTurned[] =
    "import subprocess, sys\n"
    "objs = {1: '<< /Type /Catalog /Pages 2 0 R >>', 3: '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'}\n"
    "kids = []\n"
    "for i, rot in enumerate([0, 90, 180, 270]):\n"
    "    p, c = 10 + 2 * i, 11 + 2 * i\n"
    "    kids.append('%d 0 R' % p)\n"
    "    head, foot = (720, 70) if rot in (0, 270) else (70, 720)\n"
    "    text = 'BT /F1 12 Tf 100 %d Td (Head%d) Tj ET BT /F1 12 Tf 100 %d Td (Foot%d) Tj ET' % (head, i + 1, foot, i "
    "+ 1)\n"
    "    objs[c] = '<< /Length %d >>\\nstream\\n%s\\nendstream' % (len(text), text)\n"
    "    trim = ' /TrimBox [20 20 592 772]' if i == 0 else ''\n"
    "    objs[p] = '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]%s /Rotate %d /Resources << /Font << /F1 3 0 R "
    ">> >> /Contents %d 0 R >>' % (trim, rot, c)\n"
    "objs[2] = '<< /Type /Pages /Kids [%s] /Count %d >>' % (' '.join(kids), len(kids))\n" WRITE_RAW_OBJECTS;

// One box (argv 2, "-" when the page has none of its own) of each page from
// qpdf's JSON, "l b r t" rounded, joined by "|".
const char kPageBoxes[] =
    "import json, subprocess, sys\n"
    "d = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)\n"
    "objs = d['qpdf'][1]\n"
    "def val(v):\n"
    "    o = objs.get('obj:' + v) if isinstance(v, str) else None\n"
    "    return o['value'] if o and 'value' in o else v\n"
    "out = []\n"
    "for p in d['pages']:\n"
    "    box = val(val(p['object']).get(sys.argv[2]))\n"
    "    out.append(' '.join('%g' % round(float(val(x)), 1) for x in box) if box else '-')\n"
    "print('|'.join(out))\n";

// The words of each page inside its crop box, pages joined by "|".
std::string PagesWords(const std::string& pdf) {
  std::string out;
  for (const std::string& page : testsupport::CropBoxWordsOfPages(pdf)) out += (out.empty() ? "" : "|") + page;
  return out;
}

class DividePagesRoad : public ::testing::Test {
 protected:
  void Make(const char* script) {
    input = dir / "in.pdf";
    auto made = testsupport::Run({testsupport::Python(), "-c", script, input});
    ASSERT_EQ(made.status, 0) << made.err;
    original = testsupport::ReadFile(input);
  }

  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar", "--open", input};
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    return testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }

  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  void ExpectChecked() {
    auto check = testsupport::Run({"qpdf", "--check", input});
    EXPECT_EQ(check.status, 0) << check.out;
  }

  TempDir dir;
  TempDir home;
  std::string input;
  std::string original;
  int runs = 0;
};

const char kHalves[] =
    R"json({ "dialogs": [ { "dialog": "IDD_DIVIDE_PAGES", "actions": [ { "click": "IDOK" } ] } ] })json";

TEST_F(DividePagesRoad, TwentyFivePagesMakeFiftyByMenuAndButton) {
  Make(kLetters);
  std::string expected;
  for (int n = 1; n <= 25; ++n) expected += (n > 1 ? "|Top" : "Top") + std::to_string(n) + "|Low" + std::to_string(n);
  for (const char* how : {"--menu", "--button"}) {
    SCOPED_TRACE(how);
    testsupport::WriteFile(input, original);
    auto run = Run({how, "CRVT:FolinarDividePages", "--menu", "Save"}, kHalves);
    ASSERT_EQ(run.status, 0) << run.err << HostLog();
    ExpectChecked();
    EXPECT_EQ(testsupport::PageCount(input), 50);
    EXPECT_EQ(PagesWords(input), expected);
    // The window's panel shows the page thumbnails afterwards.
    EXPECT_NE(HostLog().find("panel mode 2"), std::string::npos);
  }
}

TEST_F(DividePagesRoad, QuartersAndCustomAreasInOrder) {
  Make(kLetters);
  auto run = Run({"--menu", "CRVT:FolinarDividePages", "--menu", "Save"}, R"json({ "dialogs": [
      { "dialog": "IDD_DIVIDE_PAGES", "actions": [ { "select": "IDC_DP_COUNT", "text": "4" }, { "check": "IDC_DP_PAGES_FROM" },
        { "set": "IDC_DP_FROM", "text": "1" }, { "set": "IDC_DP_TO", "text": "1" }, { "click": "IDOK" } ] } ] })json");
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectChecked();
  EXPECT_EQ(testsupport::PageCount(input), 28);
  auto boxes = testsupport::Run({testsupport::Python(), "-c", kCropBoxes, input}).out;
  EXPECT_EQ(boxes.substr(0, boxes.find("|0 0 612 792")), "0 396 306 792|306 396 612 792|0 0 306 396|306 0 612 396");

  // Custom: the two halves the automatic choice left, and a third area
  // added after them; the divided pages come in list order.
  testsupport::WriteFile(input, original);
  run = Run({"--menu", "CRVT:FolinarDividePages", "--menu", "Save"}, R"json({ "dialogs": [
      { "dialog": "IDD_DIVIDE_PAGES", "actions": [ { "select": "IDC_DP_MODE", "text": "Custom" }, { "click": "IDC_DP_DEFINE_CUSTOM" },
        { "check": "IDC_DP_PAGES_FROM" }, { "set": "IDC_DP_FROM", "text": "2" }, { "set": "IDC_DP_TO", "text": "2" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_CUSTOM_PAGE_SIZES", "actions": [ { "select": "IDC_CPS_LIST", "index": 1 }, { "click": "IDC_CPS_MOVE_UP" },
        { "click": "IDC_CPS_ADD" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_ADD_OUTPUT_PAGE", "actions": [ { "set": "IDC_AOP_X", "text": "380" }, { "set": "IDC_AOP_Y", "text": "20" },
        { "set": "IDC_AOP_WIDTH", "text": "200" }, { "set": "IDC_AOP_HEIGHT", "text": "60" }, { "click": "IDOK" } ] } ] })json");
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectChecked();
  EXPECT_EQ(testsupport::PageCount(input), 27);
  boxes = testsupport::Run({testsupport::Python(), "-c", kCropBoxes, input}).out;
  EXPECT_EQ(boxes.substr(0, 80).substr(0, boxes.find("|0 0 612 792|0 0 612 792")),
            "0 0 612 792|0 0 612 396|0 396 612 792|380 20 580 80");
  const std::string words = PagesWords(input);
  EXPECT_EQ(words.substr(0, words.find("|Top3")), "Top1 Low1|Low2|Top2|Low2");
}

TEST_F(DividePagesRoad, RangesOrientationAndCurrentPageOnARawFile) {
  Make(kRaw);
  struct Case {
    const char* what;
    std::vector<std::string> commands;
    std::string actions;
    int pages;
    std::string words;
  } cases[] = {
      {"pages from 5 to 3",
       {},
       R"([ { "check": "IDC_DP_PAGES_FROM" }, { "set": "IDC_DP_FROM", "text": "5" }, { "set": "IDC_DP_TO", "text": "3" }, { "click": "IDOK" } ])",
       9,
       "Pg1 Lo1|Pg2 Lo2|Pg3|Lo3|Pg4|Lo4|Pg5|Lo5|Pg6 Lo6"},
      // Page 2 is turned to lie wide and page 4 is wide.
      {"landscape only",
       {},
       R"([ { "select": "IDC_DP_ORIENTATION", "text": "Only Landscape Pages" }, { "click": "IDOK" } ])",
       8,
       "Pg1 Lo1|Lo2|Pg2|Pg3 Lo3|Pg4|Lo4|Pg5 Lo5|Pg6 Lo6"},
      {"current page",
       {"--page", "4"},
       R"([ { "check": "IDC_DP_CURRENT_PAGE" }, { "click": "IDOK" } ])",
       7,
       "Pg1 Lo1|Pg2 Lo2|Pg3 Lo3|Pg4|Lo4|Pg5 Lo5|Pg6 Lo6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(input, original);
    std::vector<std::string> commands = c.commands;
    commands.insert(commands.end(), {"--menu", "CRVT:FolinarDividePages", "--menu", "Save"});
    auto run = Run(commands, R"({ "dialogs": [ { "dialog": "IDD_DIVIDE_PAGES", "actions": )" + c.actions + " } ] }");
    ASSERT_EQ(run.status, 0) << run.err << HostLog();
    ExpectChecked();
    EXPECT_EQ(testsupport::PageCount(input), c.pages);
    EXPECT_EQ(PagesWords(input), c.words);
  }
  // The crop box off the origin is halved where it stands.
  testsupport::WriteFile(input, original);
  auto run = Run({"--menu", "CRVT:FolinarDividePages", "--menu", "Save"}, kHalves);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectChecked();
  auto boxes = testsupport::Run({testsupport::Python(), "-c", kCropBoxes, input}).out;
  EXPECT_EQ(boxes.substr(0, boxes.find('|', boxes.find('|') + 1)), "50 410 562 760|50 60 562 410");
  // Outline and labels survive.
  auto json = testsupport::Run({"qpdf", "--json", input}).out;
  EXPECT_NE(json.find("\"/PageLabels\""), std::string::npos);
  EXPECT_NE(testsupport::Run({"qpdf", "--json", "--json-key=outlines", input}).out.find("Start"), std::string::npos);
}

TEST_F(DividePagesRoad, HalvesOfTurnedPagesComeInReadingOrderWithTheMediaBoxWhole) {
  Make(kTurned);
  auto run = Run({"--menu", "CRVT:FolinarDividePages", "--menu", "Save"}, kHalves);
  ASSERT_EQ(run.status, 0) << run.err << HostLog();
  ExpectChecked();
  ASSERT_EQ(testsupport::PageCount(input), 8);
  // Whatever the turn, the part that reads first as shown comes first.
  EXPECT_EQ(PagesWords(input), "Head1|Foot1|Head2|Foot2|Head3|Foot3|Head4|Foot4");
  auto boxes = [&](const char* key) {
    return testsupport::Run({testsupport::Python(), "-c", kPageBoxes, input, key}).out;
  };
  std::string whole;
  for (int i = 0; i < 8; ++i) whole += (i ? "|" : "") + std::string("0 0 612 792");
  EXPECT_EQ(boxes("/MediaBox"), whole + "\n");
  // Upright: top, bottom; turned by 90: the page's lower half shows left;
  // by 180: its lower half shows on top; by 270: its upper half shows left.
  EXPECT_EQ(
      boxes("/CropBox"),
      "0 396 612 792|0 0 612 396|0 0 612 396|0 396 612 792|0 0 612 396|0 396 612 792|0 396 612 792|0 0 612 396\n");
  // The trim box the page had is cut with it; pages without one get none.
  EXPECT_EQ(boxes("/TrimBox"), "20 396 592 772|20 20 592 396|-|-|-|-|-|-\n");
}

TEST_F(DividePagesRoad, CancelUnsavedAndRefusedRunsLeaveTheFileAlone) {
  Make(kLetters);
  const std::string letters = input;
  const std::string locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", input, locked}).status,
            0);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> commands;
    std::string answers;
    const char* alert;
  } cases[] = {
      {"cancelled",
       letters,
       {"--menu", "CRVT:FolinarDividePages"},
       R"json({ "dialogs": [ { "dialog": "IDD_DIVIDE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
      {"custom areas cancelled",
       letters,
       {"--menu", "CRVT:FolinarDividePages"},
       R"json({ "dialogs": [ { "dialog": "IDD_DIVIDE_PAGES", "actions": [ { "select": "IDC_DP_MODE", "text": "Custom" },
           { "click": "IDC_DP_DEFINE_CUSTOM" }, { "click": "IDCANCEL" } ] },
         { "dialog": "IDD_CUSTOM_PAGE_SIZES", "actions": [ { "click": "IDC_CPS_DELETE" }, { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
      {"divided but not saved", letters, {"--button", "CRVT:FolinarDividePages"}, kHalves, nullptr},
      {"modification denied",
       locked,
       {"--menu", "CRVT:FolinarDividePages"},
       kHalves,
       "Document security settings do not permit document modifications."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input = c.file;
    const std::string before = testsupport::ReadFile(c.file);
    auto run = Run(c.commands, c.answers);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(testsupport::ReadFile(c.file) == before);
    if (c.alert) {
      EXPECT_NE(run.err.find(c.alert), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("dialog 286"), std::string::npos) << run.err;
    }
  }
  // One page is enough to divide.
  input = dir / "one.pdf";
  testsupport::MakePdf(input, 1);
  auto single = Run({"--menu", "CRVT:FolinarDividePages", "--menu", "Save"}, kHalves);
  ASSERT_EQ(single.status, 0) << single.err;
  ExpectChecked();
  EXPECT_EQ(testsupport::PageCount(input), 2);
  // No document: the dialog asks for one and nothing runs.
  auto run = testsupport::Run({testsupport::BinDir() + "/folinar", "--button", "CRVT:FolinarDividePages", "--quit"},
                              {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
  EXPECT_NE((run.err + HostLog()).find("Please open a sample input document before configuring this command."),
            std::string::npos)
      << run.err;
}

}  // namespace
