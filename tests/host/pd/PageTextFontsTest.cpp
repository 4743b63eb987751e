// The page text reader keeps what a font gives a code (width, glyph,
// character, advance) from one page to the next, holding the fonts whose
// codes it keeps. Pages read one after another into one text give what
// each page gives read alone through the engine's run, bit for bit, when
// the same codes come in fonts that give them other widths and other
// characters, and the fonts come round again after more of them were
// shown than the reader holds (and the engine freed those let go).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "../HostFiles.h"
#include "PageTextBits.h"
#include "TestSupport.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "pd/PageText.h"

using namespace hostimpl;

namespace {

// The page's lines and characters, every float by its bits (the fonts of
// two reads are other objects).
std::string Describe(const host::PageText& text) { return PageTextBits(text, /*fonts=*/false); }

// Reads the page into `text` with the reader; false on an engine error.
template <class Reader>
bool ReadPage(pdf_document* pdf, int pageNum, host::PageText* text, Reader&& reader) {
  fz_context* ctx = host::Engine();
  pdf_page* page = nullptr;
  bool ok = true;
  fz_var(page);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf, pageNum);
    reader(ctx, page, text);
  }
  fz_always(ctx) fz_drop_page(ctx, page ? &page->super : nullptr);
  fz_catch(ctx) ok = false;
  return ok;
}

TEST(PageTextFonts, CodesKeptFromPageToPageAreThoseOfTheirFont) {
  testsupport::TempDir dir;
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/glyph_font_fixtures.py", dir.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = hostfiles::OpenPdf(dir / "fonts.pdf");
  ASSERT_NE(doc, nullptr);
  const int pages = PDDocGetNumPages(doc);
  ASSERT_GT(pages, 2 * host::PageText::kGlyphFonts);
  host::PageText shared;  // read into page after page, as the word finder does
  for (int round = 0; round < 2; ++round) {
    for (int p = 0; p < pages; ++p) {
      SCOPED_TRACE("round " + std::to_string(round) + " page " + std::to_string(p));
      host::PageText alone;
      ASSERT_TRUE(ReadPage(doc->doc, p, &alone, host::RunPageTextThroughEngine));
      bool direct = false;
      ASSERT_TRUE(ReadPage(doc->doc, p, &shared, [&](fz_context* ctx, pdf_page* page, host::PageText* out) {
        direct = host::ReadPageTextDirect(ctx, page, out);
      }));
      EXPECT_TRUE(direct);  // the reader that keeps codes read it
      EXPECT_EQ(Describe(alone), Describe(shared));
      EXPECT_GE(shared.chars.size(), 8u);
      shared.Clear();
      // The engine lets go of every font nothing holds: one let go by the
      // reader too may be freed, and the next font made where it was.
      fz_empty_store(host::Engine());
    }
  }
  PDDocClose(doc);
}

}  // namespace
