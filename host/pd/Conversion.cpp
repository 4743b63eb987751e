// The engine side of the host's file converters.
#include "pd/Conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <zlib.h>

#include "core/ASTextImpl.h"
#include "pd/Engine.h"
#include "pd/PageMap.h"
#include "win/FsPath.h"
#include "win/TiffLibrary.h"

namespace {

// The page size of laid-out text and HTML: US Letter, in points.
constexpr float kLetterWidth = 612;
constexpr float kLetterHeight = 792;
constexpr float kLayoutEm = 11;

PDDoc NewDocumentRecord(pdf_document* pdf) {
  PDDoc doc = new _t_PDDocRec;
  doc->doc = pdf;
  doc->flags = PDDocRequiresFullSave | PDDocNeedsSave;
  return doc;
}

// Gives the new page a URI link annotation, without a visible border, for
// every link the source lays out on it, so that laid-out links still lead
// somewhere (and can be found and rewired later). The links' areas are
// mapped as the page content is: y measured up from the box's bottom.
// Engine code only: errors leave through the engine.
void AddUriLinks(fz_context* ctx, pdf_document* pdf, pdf_obj* pageObj, fz_page* page, fz_rect box) {
  fz_link* links = fz_load_links(ctx, page);
  fz_try(ctx) {
    const fz_matrix toPage = {1, 0, 0, -1, -box.x0, box.y1};
    pdf_obj* annots = nullptr;
    for (fz_link* link = links; link; link = link->next) {
      if (!link->uri || !*link->uri || fz_is_empty_rect(link->rect)) continue;
      if (!annots) annots = pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 4);
      // Indirect, as annotations usually are; the array keeps the reference.
      pdf_obj* annot = pdf_add_new_dict(ctx, pdf, 6);
      pdf_array_push_drop(ctx, annots, annot);
      pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
      pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Link));
      pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_transform_rect(link->rect, toPage));
      pdf_obj* border = pdf_dict_put_array(ctx, annot, PDF_NAME(Border), 3);
      for (int i = 0; i < 3; ++i) pdf_array_push_int(ctx, border, 0);
      pdf_obj* action = pdf_dict_put_dict(ctx, annot, PDF_NAME(A), 2);
      pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
      pdf_dict_put_string(ctx, action, PDF_NAME(URI), link->uri, strlen(link->uri));
    }
  }
  fz_always(ctx) fz_drop_link(ctx, links);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The letters a typographic ligature stands for, as UTF-16 in hex, or
// null when the code is none of U+FB00..U+FB06.
const char* LigatureLetters(unsigned code) {
  static const char* const kLetters[] = {"00660066",     "00660069", "0066006c", "006600660069",
                                         "00660066006c", "00730074", "00730074"};
  return code >= 0xFB00 && code <= 0xFB06 ? kLetters[code - 0xFB00] : nullptr;
}

bool IsHex(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A code of the character map, kept as its hex digits: the width of a code
// is the map's, not ours to change.
struct MappedCode {
  std::string code;
  std::string unicode;
};

std::string HexOf(unsigned value, size_t digits) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%0*x", static_cast<int>(digits), value);
  return buf;
}

// The layout shapes "fi", "ffl" and the like into one glyph, and the engine
// maps such a glyph to its ligature character (U+FB01...), so the text of
// the page read back, searched or copied said "oﬃce" for "office". Rewrites
// the font's character map so each ligature glyph reads as its letters.
// The map is the engine's own, in the one shape it writes (ranges of one
// destination, single characters); anything else leaves it as it is.
// Returns the new map, or an empty string when nothing needed a change.
std::string SpelledOutCMap(const std::string& cmap) {
  const size_t first = cmap.find("beginbf");
  const size_t lastEnd = cmap.rfind("endbf");
  if (first == std::string::npos || lastEnd == std::string::npos || lastEnd < first) return {};
  size_t tailAt = cmap.find('\n', lastEnd);
  tailAt = tailAt == std::string::npos ? cmap.size() : tailAt + 1;
  // The head ends with the count of the first block, which goes with it.
  size_t headEnd = cmap.rfind('\n', first);
  headEnd = headEnd == std::string::npos ? 0 : headEnd + 1;

  std::vector<std::array<std::string, 3>> ranges;
  std::vector<MappedCode> chars;
  bool changed = false;
  std::istringstream in(cmap.substr(headEnd, tailAt - headEnd));
  std::string line;
  enum { None, Range, Char } block = None;
  while (std::getline(in, line)) {
    if (line.find("beginbfrange") != std::string::npos) {
      block = Range;
      continue;
    }
    if (line.find("beginbfchar") != std::string::npos) {
      block = Char;
      continue;
    }
    if (line.rfind("endbf", 0) == 0) {
      block = None;
      continue;
    }
    std::vector<std::string> cells;
    for (size_t at = 0; (at = line.find('<', at)) != std::string::npos;) {
      const size_t end = line.find('>', at);
      if (end == std::string::npos) return {};
      cells.push_back(line.substr(at + 1, end - at - 1));
      at = end + 1;
    }
    if (line.find('[') != std::string::npos) return {};
    for (const auto& cell : cells)
      if (!IsHex(cell)) return {};
    if (block == Range && cells.size() == 3 && cells[0].size() == cells[1].size() && cells[2].size() == 4) {
      const unsigned lo = std::stoul(cells[0], nullptr, 16), hi = std::stoul(cells[1], nullptr, 16);
      const unsigned dst = std::stoul(cells[2], nullptr, 16);
      if (hi < lo || hi - lo > 0xFF) return {};
      // A range stays whole unless a ligature lies inside it.
      if (dst + (hi - lo) < 0xFB00 || dst > 0xFB06) {
        ranges.push_back({cells[0], cells[1], cells[2]});
        continue;
      }
      changed = true;
      for (unsigned k = 0; k <= hi - lo; ++k) {
        const char* letters = LigatureLetters(dst + k);
        chars.push_back({HexOf(lo + k, cells[0].size()), letters ? letters : HexOf((dst + k) & 0xFFFF, 4)});
      }
    } else if (block == Char && cells.size() == 2) {
      const char* letters = cells[1].size() == 4 ? LigatureLetters(std::stoul(cells[1], nullptr, 16)) : nullptr;
      changed |= letters != nullptr;
      chars.push_back({cells[0], letters ? letters : cells[1]});
    } else if (!cells.empty()) {
      return {};
    }
  }
  if (!changed) return {};
  std::string out = cmap.substr(0, headEnd);
  // At most 100 entries a block, as the format asks.
  for (size_t i = 0; i < ranges.size(); i += 100) {
    const size_t n = std::min<size_t>(100, ranges.size() - i);
    out += std::to_string(n) + " beginbfrange\n";
    for (size_t k = i; k < i + n; ++k) out += "<" + ranges[k][0] + "> <" + ranges[k][1] + "> <" + ranges[k][2] + ">\n";
    out += "endbfrange\n";
  }
  for (size_t i = 0; i < chars.size(); i += 100) {
    const size_t n = std::min<size_t>(100, chars.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) out += "<" + chars[k].code + "> <" + chars[k].unicode + ">\n";
    out += "endbfchar\n";
  }
  return out + cmap.substr(tailAt);
}

// Spells out the ligatures of every font the drawing made (see
// SpelledOutCMap). Engine code only: errors leave through the engine.
void SpellOutLigatures(fz_context* ctx, pdf_document* pdf) {
  const int objects = pdf_xref_len(ctx, pdf);
  for (int num = 1; num < objects; ++num) {
    pdf_obj* font = pdf_load_object(ctx, pdf, num);
    fz_buffer* bytes = nullptr;
    fz_buffer* rewritten = nullptr;
    fz_var(bytes);
    fz_var(rewritten);
    fz_try(ctx) {
      pdf_obj* map = pdf_is_dict(ctx, font) ? pdf_dict_get(ctx, font, PDF_NAME(ToUnicode)) : nullptr;
      if (pdf_is_stream(ctx, map)) {
        bytes = pdf_load_stream(ctx, map);
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, bytes, &data);
        const std::string spelled = SpelledOutCMap(std::string(reinterpret_cast<const char*>(data), size));
        if (!spelled.empty()) {
          rewritten = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(spelled.data()),
                                                     spelled.size());
          pdf_update_stream(ctx, pdf, map, rewritten, 0);
        }
      }
    }
    fz_always(ctx) {
      fz_drop_buffer(ctx, rewritten);
      fz_drop_buffer(ctx, bytes);
      pdf_drop_obj(ctx, font);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  }
}

// Draws every page of the source into a new engine document, as page
// content of its own, with its links. Engine code only: errors leave
// through the engine.
void DrawPagesIntoNewPdf(fz_context* ctx, fz_document* src, pdf_document** out, int* pageCount) {
  pdf_document* pdf = pdf_create_document(ctx);
  fz_page* page = nullptr;
  fz_device* dev = nullptr;
  pdf_obj* resources = nullptr;
  fz_buffer* contents = nullptr;
  pdf_obj* pageObj = nullptr;
  fz_var(page);
  fz_var(dev);
  fz_var(resources);
  fz_var(contents);
  fz_var(pageObj);
  fz_try(ctx) {
    int n = fz_count_pages(ctx, src);
    for (int i = 0; i < n; ++i) {
      page = fz_load_page(ctx, src, i);
      fz_rect box = fz_bound_page(ctx, page);
      dev = pdf_page_write(ctx, pdf, box, &resources, &contents);
      fz_run_page(ctx, page, dev, fz_identity, nullptr);
      fz_close_device(ctx, dev);
      fz_drop_device(ctx, dev);
      dev = nullptr;
      pageObj = pdf_add_page(ctx, pdf, box, 0, resources, contents);
      AddUriLinks(ctx, pdf, pageObj, page, box);
      pdf_insert_page(ctx, pdf, -1, pageObj);
      pdf_drop_obj(ctx, pageObj);
      pageObj = nullptr;
      pdf_drop_obj(ctx, resources);
      resources = nullptr;
      fz_drop_buffer(ctx, contents);
      contents = nullptr;
      fz_drop_page(ctx, page);
      page = nullptr;
    }
    SpellOutLigatures(ctx, pdf);
    *pageCount = n;
    *out = pdf;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    pdf_drop_obj(ctx, pageObj);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, pdf);
    fz_rethrow(ctx);
  }
}

// Opens the stream as a document of the kind, lays it out on Letter pages
// (for flowing formats) and draws its pages into a new document. The stream
// is taken over.
void ConvertStream(fz_context* ctx, fz_stream* stm, const char* kind, pdf_document** out, int* pageCount) {
  fz_document* src = nullptr;
  fz_var(src);
  fz_try(ctx) {
    src = fz_open_document_with_stream(ctx, kind, stm);
    if (fz_is_document_reflowable(ctx, src)) fz_layout_document(ctx, src, kLetterWidth, kLetterHeight, kLayoutEm);
    DrawPagesIntoNewPdf(ctx, src, out, pageCount);
  }
  fz_always(ctx) {
    fz_drop_document(ctx, src);
    fz_drop_stream(ctx, stm);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Raises unless the path names a regular file: a FIFO or a device is
// refused as such, not waited on.
void RequireRegularFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) host::Raise(fileErrNotFound);
  if (!S_ISREG(st.st_mode)) host::Raise(S_ISDIR(st.st_mode) ? fileErrIsFolder : fileErrNotRegular);
}

std::string ReadAllBytes(const std::string& path) {
  // Not opened by a stream of its own: a FIFO or a device would hold it.
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) host::Raise(errno == ENODEV ? fileErrNotRegular : fileErrRead);
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  if (!in) host::Raise(fileErrRead);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True when the JPEG's markers run whole from its start to an end-of-image
// marker after its last scan. The engine's decoder fills what is missing of
// a cut file with grey and only warns, so a cut photo would become a page
// of grey: such a file is refused instead.
bool JpegIsWhole(const std::string& bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 1 < n) {
    if (b[at] != 0xFF) return false;
    const unsigned char marker = b[at + 1];
    at += 2;
    if (marker == 0xFF) {  // fill byte before a marker
      --at;
      continue;
    }
    if (marker == 0xD9) return true;                                     // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (at + 2 > n) return false;
    const size_t length = (static_cast<size_t>(b[at]) << 8) | b[at + 1];
    if (length < 2 || at + length > n) return false;
    at += length;
    if (marker != 0xDA) continue;
    // Entropy-coded data of a scan runs to the next marker that is neither
    // a stuffed zero nor a restart marker.
    while (at + 1 < n && !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7))) ++at;
  }
  return false;
}

// True when the PNG's chunks run whole from its signature to its end chunk,
// each with its checksum right, the header first and image data among
// them. The engine reads none of the checksums, and where the data stops
// short it fills the rest of the picture and only warns: a damaged file
// would become a blank page.
bool PngIsWhole(const std::string& bytes) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (n < sizeof kSignature || std::memcmp(b, kSignature, sizeof kSignature) != 0) return false;
  bool header = false, data = false;
  for (size_t at = sizeof kSignature; at + 12 <= n;) {
    const size_t length = (static_cast<size_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    if (length > n - at - 12) return false;
    const unsigned char* type = b + at + 4;
    const uint32_t stored = (static_cast<uint32_t>(b[at + 8 + length]) << 24) | (b[at + 9 + length] << 16) |
                            (b[at + 10 + length] << 8) | b[at + 11 + length];
    if (crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(length + 4)) != stored) return false;
    if (!header && (std::memcmp(type, "IHDR", 4) != 0 || length != 13)) return false;
    header = true;
    if (std::memcmp(type, "IDAT", 4) == 0) data = true;
    if (std::memcmp(type, "IEND", 4) == 0) return data;
    at += 12 + length;
  }
  return false;
}

// The file's text as UTF-8, whatever its encoding.
std::string DecodeText(const std::string& bytes) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    bool little = at(0) == 0xFF;
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      units +=
          little ? static_cast<char16_t>(at(i) | (at(i + 1) << 8)) : static_cast<char16_t>((at(i) << 8) | at(i + 1));
    return host::Utf16ToUtf8(units);
  }
  if (host::IsValidUtf8(bytes)) return bytes;
  // Not UTF-8: the bytes are Latin-1 characters.
  std::u16string latin;
  for (unsigned char c : bytes) latin += static_cast<char16_t>(c);
  return host::Utf16ToUtf8(latin);
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 64);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

// Files are written to a temporary file beside the target and renamed into
// place, so a failed write never leaves a partial file.
// Raises when the temporary file could not be made.
void CheckTempFile(const FileReplacement& file) {
  if (file.error()) host::Raise(file.error() == ENOENT ? fileErrNotFound : fileErrWrite);
}

// Renames the temporary file into place when everything was written (ok),
// else raises (the temporary file goes with its owner).
void FinishTempFile(FileReplacement& file, bool ok) {
  ::fchmod(file.fd(), 0644);
  if (!ok || file.Commit() != 0) host::Raise(fileErrWrite);
}

// The text of one page, with the page break after it; the caller drops it.
// The page is found through the page map, not by the engine's walk of the
// page tree, which takes longer the further the page lies.
ASErrorCode PageText(fz_context* ctx, pdf_document* pdf, int page, const host::EnginePageNumbers& numbers,
                     fz_buffer** out) {
  pdf_page* loaded = nullptr;
  fz_stext_page* text = nullptr;
  fz_var(loaded);
  fz_var(text);
  *out = nullptr;
  fz_try(ctx) {
    loaded = host::LoadEnginePage(ctx, pdf, page, numbers);
    text = fz_new_stext_page_from_page(ctx, &loaded->super, nullptr);
    *out = fz_new_buffer_from_stext_page(ctx, text);
    fz_append_byte(ctx, *out, '\f');
  }
  fz_always(ctx) {
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, loaded ? &loaded->super : nullptr);
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, *out);
    *out = nullptr;
    return host::EngineErrorCode(ctx, pdErrGeneral);
  }
  return 0;
}

pdf_document* EngineDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc->doc;
}

}  // namespace

namespace host {

PDDoc ConvertFileWithEngine(const std::string& path, const std::string& kind) {
  RequireRegularFile(path);
  if ((kind == "jpg" || kind == "jpeg") && !JpegIsWhole(ReadAllBytes(path))) Raise(pdErrBadFile);
  if (kind == "png" && !PngIsWhole(ReadAllBytes(path))) Raise(pdErrBadFile);
  pdf_document* pdf = nullptr;
  int pages = 0;
  // An image decoder that meets missing or damaged data warns and fills
  // the picture with what it has (a cut bitmap, a PNG of ten rows out of
  // three hundred): a page of blank or grey is no conversion of the file.
  // Laid-out HTML warns of what it merely leaves out.
  const bool image = kind != "html";
  const uint64_t warnings = EngineWarnings();
  EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    fz_stream* stm = fz_open_file(ctx, path.c_str());
    ConvertStream(ctx, stm, kind.c_str(), &pdf, &pages);
  });
  if (pages <= 0 || (image && EngineWarnings() != warnings)) {
    pdf_drop_document(Engine(), pdf);
    Raise(pdErrBadFile);
  }
  return NewDocumentRecord(pdf);
}

PDDoc ConvertTextFileWithEngine(const std::string& path) {
  RequireRegularFile(path);
  std::string html =
      "<html><head><style>body{margin:0;white-space:pre-wrap;font-family:monospace;font-size:10pt}"
      "@page{margin:36pt}</style></head><body>" +
      EscapeHtml(DecodeText(ReadAllBytes(path))) + "</body></html>";
  pdf_document* pdf = nullptr;
  int pages = 0;
  EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    fz_buffer* buf =
        fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(html.data()), html.size());
    fz_stream* stm = nullptr;
    fz_try(ctx) stm = fz_open_buffer(ctx, buf);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
    ConvertStream(ctx, stm, "text/html", &pdf, &pages);
  });
  if (pages <= 0) {
    pdf_drop_document(Engine(), pdf);
    Raise(pdErrBadFile);
  }
  return NewDocumentRecord(pdf);
}

PDDoc LoadPdfIntoMemory(const std::string& path) {
  RequireRegularFile(path);
  pdf_document* pdf = nullptr;
  int pages = 0;
  EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    // Read in one go into the buffer the document is opened on.
    fz_buffer* buf = fz_read_file(ctx, path.c_str());
    fz_stream* stm = nullptr;
    fz_var(stm);
    fz_try(ctx) {
      stm = fz_open_buffer(ctx, buf);
      pdf = pdf_open_document_with_stream(ctx, stm);
      pages = pdf_count_pages(ctx, pdf);
    }
    fz_always(ctx) {
      fz_drop_stream(ctx, stm);
      fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  });
  if (pages <= 0) {
    pdf_drop_document(Engine(), pdf);
    Raise(pdErrBadFile);
  }
  return NewDocumentRecord(pdf);
}

void WriteDocumentAsTiff(PDDoc doc, const std::string& path, int dpi) {
  pdf_document* pdf = EngineDoc(doc);
  int count = 0;
  EngineRun(pdErrGeneral, [&](fz_context* ctx) { count = pdf_count_pages(ctx, pdf); });
  if (count <= 0) Raise(pdErrBadPageNumber);

  const win::TiffLibrary* tiff = win::Tiff();
  if (!tiff) Raise(fileErrWrite);
  FileReplacement file(path);
  CheckTempFile(file);
  TIFF* tif = tiff->TIFFOpen(file.tempPath().c_str(), "w");
  if (!tif) Raise(fileErrWrite);
  ASErrorCode error = 0;
  float scale = static_cast<float>(dpi) / 72.0f;
  for (int i = 0; i < count && !error; ++i) {
    fz_pixmap* pix = nullptr;
    error = EngineTry(pdErrGeneral, [&](fz_context* ctx) {
      pix = fz_new_pixmap_from_page_number(ctx, &pdf->super, i, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
    });
    if (error) break;
    int w = fz_pixmap_width(Engine(), pix);
    int h = fz_pixmap_height(Engine(), pix);
    int stride = fz_pixmap_stride(Engine(), pix);
    unsigned char* samples = fz_pixmap_samples(Engine(), pix);
    tiff->TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    tiff->TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    tiff->TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    tiff->TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    tiff->TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    tiff->TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    tiff->TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff->TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    tiff->TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    tiff->TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tiff->TIFFDefaultStripSize(tif, 0));
    tiff->TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    tiff->TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    tiff->TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    tiff->TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(i), static_cast<uint16_t>(count));
    for (int y = 0; y < h && !error; ++y)
      if (tiff->TIFFWriteScanline(tif, samples + static_cast<size_t>(y) * stride, static_cast<uint32_t>(y), 0) < 0)
        error = fileErrWrite;
    fz_drop_pixmap(Engine(), pix);
    if (!error && !tiff->TIFFWriteDirectory(tif)) error = fileErrWrite;
  }
  tiff->TIFFClose(tif);
  if (error) Raise(error);
  FinishTempFile(file, true);
}

// Page by page into a temporary file beside the target, renamed into
// place once every page is written.
void WriteDocumentAsText(PDDoc doc, const std::string& path) {
  pdf_document* pdf = EngineDoc(doc);
  fz_context* ctx = Engine();
  int count = 0;
  EngineRun(pdErrGeneral, [&](fz_context* c) { count = pdf_count_pages(c, pdf); });
  EnginePageNumbers numbers = PageNumbersForEngine(doc);  // may raise: before the file is made
  FileReplacement file(path);
  CheckTempFile(file);
  bool ok = true;
  ASErrorCode error = 0;
  for (int i = 0; i < count && ok && !error; ++i) {
    fz_buffer* text = nullptr;
    error = PageText(ctx, pdf, i, numbers, &text);
    if (error) break;
    unsigned char* data = nullptr;
    size_t size = fz_buffer_storage(ctx, text, &data);
    ok = WriteAllToFd(file.fd(), data, size);
    fz_drop_buffer(ctx, text);
  }
  if (error) Raise(error);
  FinishTempFile(file, ok);
}

}  // namespace host
