// The word finder's text device against the engine's structured-text
// device, which the word finder read before: on every page of the project's
// fixture documents and of pages showing text every awkward way (rotation,
// Type 3, render modes, clipping, fake bold, right to left, ligatures,
// vertical writing, patterns, forms, hidden layers, damaged numbers), both
// give the same lines and characters bit for bit, and the word finder gives
// the same words, order, boxes and styles from either. Images are not
// loaded while words are read.
#include <gtest/gtest.h>

#include <sched.h>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "PageTextBits.h"
#include "TestSupport.h"
#include "base/CString.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "pd/PageText.h"

using namespace hostimpl;
using testsupport::Run;

namespace {

struct Fixtures {
  testsupport::TempDir dir;
  std::vector<std::string> files;
  Fixtures() {
    const std::string src = testsupport::SourceDir();
    for (const char* script : {"text_collect_fixtures.py", "text_run_fixtures.py", "page_fixtures.py",
                               "search_fixtures.py", "read_ahead_fixtures.py"}) {
      auto r = Run({testsupport::Python(), src + "/tests/fixtures/" + script, dir.path()});
      if (r.status != 0) throw std::runtime_error(r.err);
    }
    auto r = Run({testsupport::Python(), src + "/bench/make_duplicate_forms.py", dir / "forms.pdf", "60"});
    if (r.status != 0) throw std::runtime_error(r.err);
    for (const char* name : {"kinds.pdf", "pages.pdf", "raw.pdf", "edit.pdf", "keyphrases.pdf", "unicode.pdf",
                             "blanktraps.pdf", "stamps.pdf", "invoices.pdf", "labels.pdf", "sizes.pdf", "scans.pdf",
                             "textrun.pdf", "readahead.pdf", "forms.pdf"})
      files.push_back(dir / name);
  }
};

const Fixtures& Files() {
  static Fixtures f;
  return f;
}

using hostfiles::OpenPdf;

// The way the word finder read pages before: the engine's structured-text
// device with no options, its lines and characters copied out in order,
// each line's box the union of its characters' as the word finder made it.
void ReadWithEngineDevice(fz_context* ctx, pdf_page* page, host::PageText* out) {
  fz_stext_options opts;
  std::memset(&opts, 0, sizeof opts);
  fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, &page->super));
  fz_device* dev = nullptr;
  fz_var(dev);
  fz_try(ctx) {
    dev = fz_new_stext_device(ctx, text, &opts);
    pdf_run_page_contents(ctx, page, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
    host::EngineGuard(ctx, [&] {
      for (fz_stext_block* b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
          host::TextLine line{l->dir, l->wmode, static_cast<uint32_t>(out->chars.size()), 0, fz_empty_rect};
          for (fz_stext_char* ch = l->first_char; ch; ch = ch->next, ++line.count) {
            line.box = host::UnionOf(line.box, host::RectOfQuad(ch->quad));
            auto [it, added] = out->fontIndex.emplace(ch->font, static_cast<int>(out->fonts.size()));
            if (added) out->fonts.push_back(fz_keep_font(ctx, ch->font));
            out->chars.push_back(host::TextChar{ch->c, it->second, ch->size, ch->origin, ch->quad});
          }
          out->lines.push_back(line);
        }
      }
    });
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_stext_page(ctx, text);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// A page's text read by one reader, as text for comparison: every float
// by its bits, so that not-a-number values compare too.
std::string Describe(pdf_document* pdf, int pageNum, host::PageTextReader reader, std::string* error) {
  fz_context* ctx = host::Engine();
  host::PageText text;
  pdf_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf, pageNum);
    reader(ctx, page, &text);
  }
  fz_always(ctx) fz_drop_page(ctx, page ? &page->super : nullptr);
  fz_catch(ctx) {
    *error = fz_caught_message(ctx);
    return "";
  }
  return PageTextBits(text, /*fonts=*/true);
}

TEST(PageText, LinesAndCharactersAreTheEngineDevicesBitForBit) {
  size_t pagesWithText = 0;
  for (const std::string& file : Files().files) {
    PDDoc doc = OpenPdf(file);
    ASSERT_NE(doc, nullptr) << file;
    for (int p = 0; p < PDDocGetNumPages(doc); ++p) {
      SCOPED_TRACE(file + " page " + std::to_string(p));
      std::string oldError, newError;
      std::string before = Describe(doc->doc, p, ReadWithEngineDevice, &oldError);
      std::string now = Describe(doc->doc, p, host::RunPageText, &newError);
      EXPECT_EQ(oldError, newError);
      EXPECT_EQ(before, now);
      if (!now.empty()) ++pagesWithText;
    }
    PDDocClose(doc);
  }
  EXPECT_GT(pagesWithText, 100u);  // the fixtures were read, not skipped
}

// The reader's own reading of the content against the engine's run of it
// feeding the same device: every page either reads exactly the same or is
// handed to the engine, and the plain pages are read directly.
bool readDirectly = false;

void ReadDirectOrNothing(fz_context* ctx, pdf_page* page, host::PageText* out) {
  readDirectly = host::ReadPageTextDirect(ctx, page, out);
  if (!readDirectly) out->Clear();
}

TEST(PageText, DirectReadingGivesWhatTheEngineRunGives) {
  size_t pages = 0, direct = 0;
  for (const std::string& file : Files().files) {
    PDDoc doc = OpenPdf(file);
    ASSERT_NE(doc, nullptr) << file;
    for (int p = 0; p < PDDocGetNumPages(doc); ++p) {
      SCOPED_TRACE(file + " page " + std::to_string(p));
      std::string engineError, directError;
      std::string engine = Describe(doc->doc, p, host::RunPageTextThroughEngine, &engineError);
      std::string now = Describe(doc->doc, p, ReadDirectOrNothing, &directError);
      ++pages;
      if (!readDirectly) continue;
      ++direct;
      EXPECT_EQ(engineError, directError);
      EXPECT_EQ(engine, now);
    }
    PDDocClose(doc);
  }
  // Most fixture pages are plain text: a reader that gave every page to the
  // engine would pass the comparison without being tested by it.
  EXPECT_GT(direct * 10, pages * 8) << direct << " of " << pages;
}

// Every word of a page as the finder gives it in both orders and as a
// list: text, attributes, quad, each character's quad and style.
std::string Words(PDDoc doc, ASUns16 order, std::vector<int> pages = {}, bool enumerate = true) {
  if (pages.empty())
    for (int p = 0; p < PDDocGetNumPages(doc); ++p) pages.push_back(p);
  std::ostringstream s;
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, order, nullptr);
  auto quad = [&](const ASFixedQuad& q) {
    s << q.tl.h << ',' << q.tl.v << ' ' << q.tr.h << ',' << q.tr.v << ' ' << q.bl.h << ',' << q.bl.v << ' ' << q.br.h
      << ',' << q.br.v << ' ';
  };
  auto word = [&](PDWordFinder f, PDWord w) {
    ASText t = ASTextNew();
    PDWordGetASText(w, 0, t);
    s << ToUtf8(std::u16string_view(ASTextGetUnicode(t))) << " attr " << PDWordGetAttr(w) << ' ';
    ASTextDestroy(t);
    ASFixedQuad q;
    PDWordGetNthQuad(w, 0, &q);
    quad(q);
    for (ASInt16 i = 0; i < PDWordGetLength(w); ++i) {
      PDWordGetCharQuad(w, i, &q);
      quad(q);
      PDStyle style = PDWordGetNthCharStyle(f, w, i);
      char font[128];
      PDStyleGetFontName(style, font, sizeof font);
      s << font << ' ' << PDStyleGetFontSize(style) << ' ';
    }
    s << '\n';
  };
  for (int p : pages) {
    s << "page " << p << '\n';
    if (enumerate)
      PDWordFinderEnumWords(
          wf, p,
          [](PDWordFinder f, PDWord w, ASInt32, void* d) -> ASBool {
            (*static_cast<decltype(word)*>(d))(f, w);
            return true;
          },
          &word);
    PDWord* list = nullptr;
    PDWord* sorted = nullptr;
    ASInt32 count = 0;
    PDWordFinderAcquireWordList(wf, p, &list, &sorted, &count);
    s << "list\n";
    for (ASInt32 i = 0; i < count; ++i) word(wf, list[i]), word(wf, sorted[i]);
    PDWordFinderReleaseWordList(wf, p);
  }
  PDWordFinderDestroy(wf);
  return s.str();
}

TEST(PageText, WordFinderGivesTheSameWordsAsFromTheEngineDevice) {
  struct Restore {
    ~Restore() { host::pageTextReader = host::RunPageText; }
  } restore;
  for (const std::string& file : Files().files) {
    SCOPED_TRACE(file);
    PDDoc doc = OpenPdf(file);
    ASSERT_NE(doc, nullptr);
    for (ASUns16 order : {ASUns16(WXE_XY_SORT), ASUns16(0)}) {
      host::pageTextReader = ReadWithEngineDevice;
      std::string before = Words(doc, order);
      host::pageTextReader = host::RunPageText;
      std::string now = Words(doc, order);
      EXPECT_EQ(before, now);
      EXPECT_NE(now.find(" attr "), std::string::npos);
    }
    PDDocClose(doc);
  }
}

// A document read page after page has the words of the pages ahead read
// on a second thread from a second open of its file: the words, their
// order, boxes and styles are the same as read on the caller's thread
// alone, whatever way the caller goes (on, back, over again, in another
// order), and a document changed on the way has its pages read as they
// now stand.
TEST(PageText, WordsReadAheadAreTheWordsReadHere) {
  struct Restore {
    ~Restore() { host::wordsReadAheadAllowed = true; }
  } restore;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const bool twoCpus = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
  const uint64_t takenBefore = host::WordsReadAheadTaken();
  // The pages read one finder after another, each in its order.
  using Reads = std::vector<std::pair<ASUns16, std::vector<int>>>;
  // Words enumerated and their lists, or the lists alone (a search of page
  // text asks for the lists).
  auto both = [](const std::string& file, const Reads& reads, const std::function<void(PDDoc)>& edit,
                 bool enumerate = true) {
    std::string words[2];
    for (bool ahead : {false, true}) {
      host::wordsReadAheadAllowed = ahead;
      PDDoc doc = OpenPdf(file);
      // Read in turn far enough for the read-ahead to start, then changed.
      if (edit) {
        Words(doc, reads[0].first, {0, 1, 2, 3}, enumerate);
        host::SettleWordsReadAhead(doc);
        edit(doc);
      }
      for (const auto& [order, pages] : reads) words[ahead] += Words(doc, order, pages, enumerate);
      PDDocClose(doc);
    }
    EXPECT_EQ(words[0], words[1]);
    EXPECT_GT(words[0].size(), 1000u);
  };
  const std::string forms = Files().files.back();                        // forms.pdf, 60 pages
  const std::string shuffled = Files().files[Files().files.size() - 2];  // readahead.pdf, 40 pages
  // A file is opened again only once it stands as it was written.
  for (const std::string& file : Files().files) testsupport::WaitUntilTheClockPasses(file);
  std::vector<int> inTurn, back, twice, skipping;
  for (int p = 0; p < 60; ++p) inTurn.push_back(p);
  for (int p = 0; p < 40; ++p) back.push_back(p < 20 ? p : 39 - p);
  for (int p = 0; p < 80; ++p) twice.push_back(p % 40);
  for (int p = 0; p < 60; p += 3) skipping.push_back(p);
  skipping.insert(skipping.begin() + 5, {16, 17});
  for (bool enumerate : {true, false}) {
    for (ASUns16 order : {ASUns16(WXE_XY_SORT), ASUns16(0)}) {
      for (const auto& pages : {inTurn, back, twice, skipping}) {
        SCOPED_TRACE("order " + std::to_string(order) + ", " + std::to_string(pages.size()) + " pages" +
                     (enumerate ? "" : ", lists"));
        both(forms, {{order, pages}}, nullptr, enumerate);
      }
    }
  }
  // Finders of either order one after the other on the same document, on
  // pages whose words as shown are not in reading order.
  std::vector<int> first, then;
  for (int p = 0; p < 40; ++p) (p < 12 ? first : then).push_back(p);
  for (bool enumerate : {true, false}) {
    both(shuffled, {{WXE_XY_SORT, first}, {0, then}}, nullptr, enumerate);
    both(shuffled, {{0, first}, {WXE_XY_SORT, then}}, nullptr, enumerate);
  }
  // Changed after the read-ahead started: a page deleted, a page turned by
  // the host, a page written over by the engine alone.
  const std::vector<std::function<void(PDDoc)>> edits = {
      [](PDDoc doc) { PDDocDeletePages(doc, 12, 13, nullptr, nullptr); },
      [](PDDoc doc) {
        PDPage page = PDDocAcquirePage(doc, 9);
        PDPageSetRotate(page, 90);
        PDPageRelease(page);
      },
      [](PDDoc doc) {
        static const char text[] = "BT /F1 12 Tf 72 700 Td (written over) Tj ET";
        fz_context* ctx = host::Engine();
        fz_buffer* data = nullptr;
        fz_var(data);
        fz_try(ctx) {
          data = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text), sizeof text - 1);
          pdf_dict_put_drop(ctx, pdf_lookup_page_obj(ctx, doc->doc, 10), PDF_NAME(Contents),
                            pdf_add_stream(ctx, doc->doc, data, nullptr, 0));
        }
        fz_always(ctx) fz_drop_buffer(ctx, data);
        fz_catch(ctx) ADD_FAILURE() << "the page could not be written over";
      },
  };
  std::vector<int> afterEdit;
  for (int p = 4; p < 50; ++p) afterEdit.push_back(p);
  for (size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE("edit " + std::to_string(i));
    both(forms, {{WXE_XY_SORT, afterEdit}}, edits[i]);
    both(forms, {{WXE_XY_SORT, afterEdit}}, edits[i], false);
  }
  // Every fixture read in turn: pages the file cannot give words for are
  // refused the same way.
  for (const std::string& file : Files().files) {
    SCOPED_TRACE(file);
    both(file, {{WXE_XY_SORT, {}}}, nullptr);
    both(file, {{0, {}}}, nullptr, false);
  }
  // The comparison tested something: pages were read ahead and taken.
  if (twoCpus) {
    EXPECT_GT(host::WordsReadAheadTaken(), takenBefore + 100);
  }
}

// The finders of a document read their pages in one room, passed from one
// finder to the next: a finder per page, in either order, gives the words
// one finder gives, also while another finder of the document is open.
TEST(PageText, FindersOfADocumentShareTheirRoom) {
  for (const std::string& file : Files().files) {
    SCOPED_TRACE(file);
    PDDoc doc = OpenPdf(file);
    const int pages = PDDocGetNumPages(doc);
    std::string whole[2] = {Words(doc, 0), Words(doc, WXE_XY_SORT)};
    std::string each[2];
    PDWordFinder open = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
    for (int p = 0; p < pages; ++p)
      for (int k : {p % 2, 1 - p % 2}) each[k] += Words(doc, k ? WXE_XY_SORT : 0, {p});
    PDWordFinderDestroy(open);
    EXPECT_EQ(whole[0], each[0]);
    EXPECT_EQ(whole[1], each[1]);
    PDDocClose(doc);
  }
}

// A document closed, or the process ending, while its words are read ahead
// ends the thread first.
TEST(PageText, WordsReadAheadEndWithTheirDocument) {
  const std::string forms = Files().files.back();
  for (int stop : {0, 1}) {
    PDDoc doc = OpenPdf(forms);
    Words(doc, WXE_XY_SORT, {0, 1, 2});
    if (stop) host::EndWordsReadAheads();
    Words(doc, WXE_XY_SORT, {3, 4});
    PDDocClose(doc);
  }
}

// The finder lends the room of a page let go from its cache to the next
// page it reads, but never that of a page still being enumerated: a
// callback reading many other pages leaves the words it walks intact.
TEST(PageText, WordsStayWhileACallbackReadsOtherPages) {
  PDDoc doc = OpenPdf(Files().files.back());  // forms.pdf, 60 pages
  ASSERT_NE(doc, nullptr);
  struct Walk {
    PDDoc doc;
    bool nested;
    std::string seen;
  };
  auto proc = [](PDWordFinder f, PDWord w, ASInt32, void* d) -> ASBool {
    auto* walk = static_cast<Walk*>(d);
    if (walk->nested) {
      walk->nested = false;
      auto count = [](PDWordFinder, PDWord, ASInt32, void* counter) -> ASBool {
        ++*static_cast<int*>(counter);
        return true;
      };
      int words = 0;
      for (int p = 1; p < 30; ++p) PDWordFinderEnumWords(f, p, count, &words);
      EXPECT_GT(words, 0);
    }
    ASText t = ASTextNew();
    PDWordGetASText(w, 0, t);
    ASFixedQuad q;
    PDWordGetNthQuad(w, 0, &q);
    walk->seen += ToUtf8(std::u16string_view(ASTextGetUnicode(t))) + " " + std::to_string(q.bl.h) + " " +
                  std::to_string(q.tr.v) + "\n";
    ASTextDestroy(t);
    return true;
  };
  Walk plain{doc, false, ""}, nested{doc, true, ""};
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  PDWordFinderEnumWords(wf, 0, proc, &plain);
  PDWordFinderDestroy(wf);
  wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  PDWordFinderEnumWords(wf, 0, proc, &nested);
  PDWordFinderDestroy(wf);
  PDDocClose(doc);
  EXPECT_FALSE(nested.nested);
  EXPECT_EQ(nested.seen, plain.seen);
  EXPECT_GT(nested.seen.size(), 100u);
}

// Reading words leaves the page's image unloaded; drawing the page loads
// it (the check sees a loaded image).
TEST(PageText, ImagesAreNotLoadedForWords) {
  std::string file = Files().files[0];  // kinds.pdf: its last page holds an image
  PDDoc doc = OpenPdf(file);
  ASSERT_NE(doc, nullptr);
  int last = PDDocGetNumPages(doc) - 1;
  fz_context* ctx = host::Engine();
  pdf_obj* image = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, doc->doc, last), "Resources/XObject/Im");
  ASSERT_TRUE(pdf_is_indirect(ctx, image));
  auto loaded = [&] {
    auto* item = static_cast<fz_image*>(pdf_find_item(ctx, fz_drop_image_imp, image));
    fz_drop_image(ctx, item);
    return item != nullptr;
  };
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  std::string words;
  PDWordFinderEnumWords(
      wf, last,
      [](PDWordFinder, PDWord w, ASInt32, void* d) -> ASBool {
        ASText t = ASTextNew();
        PDWordGetASText(w, 0, t);
        *static_cast<std::string*>(d) += ToUtf8(std::u16string_view(ASTextGetUnicode(t))) + " ";
        ASTextDestroy(t);
        return true;
      },
      &words);
  PDWordFinderDestroy(wf);
  EXPECT_EQ(words, "beside an image ");
  EXPECT_FALSE(loaded());
  pdf_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc->doc, last);
    pix =
        fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), fz_round_rect(fz_bound_page(ctx, &page->super)), nullptr, 0);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    pdf_run_page_contents(ctx, page, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page ? &page->super : nullptr);
  }
  fz_catch(ctx) ADD_FAILURE() << "the page did not draw";
  EXPECT_TRUE(loaded());
  PDDocClose(doc);
}

}  // namespace
