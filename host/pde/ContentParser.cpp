// Content streams to element trees.
#include <cmath>
#include <cstring>
#include <map>

#include "pde/PdeModel.h"

namespace pde {
namespace {

// Arrays among operands nest at most this deep; content nested deeper is
// damaged and kept as it is, unparsed (nothing real comes near: the deepest
// operand, a TJ array, is one level).
constexpr size_t kMaxOperandNesting = 32;

// One parsed operand. Only the field that fits tok is filled; the others keep their defaults, so
// reading num from a name or string gives 0. A dictionary is reduced to its opening token, and its
// contents survive only in the operator's raw text.
struct Operand {
  int tok = PDF_TOK_NULL;
  float num = 0;
  std::string str;             // name, string bytes or keyword
  std::vector<Operand> items;  // arrays
};

// --- engine calls, each in its own frame -----------------------------------

bool Lex(fz_context* ctx, fz_stream* stm, pdf_lexbuf* buf, pdf_token* tok) {
  // MuPDF's fz_try rests on setjmp, and a throw jumps out without running C++ destructors, so the
  // block must not create objects that need one. It must not be left by a return either, as that
  // skips the pop of the exception stack; hence the return after the catch.
  fz_try(ctx) { *tok = pdf_lex(ctx, stm, buf); }
  fz_catch(ctx) { return false; }
  return true;
}

bool Tell(fz_context* ctx, fz_stream* stm, int64_t* pos) {
  fz_try(ctx) { *pos = fz_tell(ctx, stm); }
  fz_catch(ctx) { return false; }
  return true;
}

bool Seek(fz_context* ctx, fz_stream* stm, int64_t pos) {
  fz_try(ctx) { fz_seek(ctx, stm, pos, SEEK_SET); }
  fz_catch(ctx) { return false; }
  return true;
}

// The descriptor comes back as a reference the caller owns, or null on failure. Show then falls
// back to default metrics.
pdf_font_desc* LoadFont(fz_context*, pdf_document* doc, pdf_obj* rdb, pdf_obj* dict) {
  pdf_font_desc* desc = nullptr;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { desc = pdf_load_font(ctx, doc, rdb, dict); }))
    return nullptr;
  return desc;
}

// The object is borrowed from the resource dictionary, so a caller that stores it must take its
// own reference with pdf_keep_obj. Null covers both a missing entry and an engine error.
pdf_obj* Lookup(fz_context*, pdf_obj* resources, const char* category, const char* name) {
  pdf_obj* obj = nullptr;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
        obj = pdf_dict_gets(ctx, pdf_dict_gets(ctx, resources, category), name);
      }))
    return nullptr;
  return obj;
}

pdf_obj* DictGet(fz_context*, pdf_obj* dict, pdf_obj* key) {
  pdf_obj* obj = nullptr;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { obj = pdf_dict_get(ctx, dict, key); })) return nullptr;
  return obj;
}

void FormGeometry(fz_context* ctx, pdf_obj* form, fz_rect* bbox, fz_matrix* matrix) {
  fz_try(ctx) {
    *bbox = pdf_dict_get_rect(ctx, form, PDF_NAME(BBox));
    *matrix = pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix));
  }
  // Resets both results, because the first read may have succeeded before the second one threw.
  fz_catch(ctx) {
    *bbox = fz_empty_rect;
    *matrix = fz_identity;
  }
}

// Gives an empty string when the entry is missing or is not a name. FontNamed relies on this to
// tell a named encoding from an encoding dictionary.
std::string NameOf(fz_context* ctx, pdf_obj* dict, pdf_obj* key) {
  (void)ctx;
  const char* s = nullptr;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* c) { s = pdf_to_name(c, pdf_dict_get(c, dict, key)); })) return "";
  return s ? s : "";
}

// The stream reads the string's bytes in place, so the string must stay alive and unchanged until
// the stream is dropped.
fz_stream* OpenMemory(fz_context*, const std::string& bytes) {
  fz_stream* stm = nullptr;
  if (host::EngineTry(genErrNoMemory, [&](fz_context* ctx) {
        stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      }))
    return nullptr;
  return stm;
}

// --- the parser --------------------------------------------------------------

bool IsWhite(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }
bool IsDelim(unsigned char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }

// Turns one content stream into a tree in a single pass. Loop cuts the bytes into chunks, one per
// operator with its operands and leading white space, and Operator turns each chunk into an
// element, a piece of the open text object, pending path text or plain state text. The graphics
// state is tracked alongside, so each element gets a snapshot of the state it was drawn with. An
// object serves for one call of Go.
class Parser {
 public:
  Parser(pdf_document* doc, pdf_obj* resources, CosDoc cosDoc, const std::string& bytes, const fz_matrix& base)
      : ctx_(host::Engine()), doc_(doc), res_(resources), cosDoc_(cosDoc), bytes_(bytes) {
    gs_.ctm = base;
  }

  Content* Go() {
    Content* root = new Content;
    root->doc = doc_;
    root->resources = pdf_keep_obj(ctx_, res_);
    root->cosDoc = cosDoc_;
    stack_.push_back(root);
    fz_stream* stm = OpenMemory(ctx_, bytes_);
    if (!stm) {
      // Without a stream nothing can be parsed, so the whole content becomes one state item and no
      // byte is lost.
      AddState(bytes_);
      return root;
    }
    // A large buffer needs the large record: the plain one holds only the
    // small buffer inline, and the lexer would write tokens past it.
    pdf_lexbuf_large large;
    pdf_lexbuf& buf = large.base;
    pdf_lexbuf_init(ctx_, &buf, PDF_LEXBUF_LARGE);
    Loop(stm, &buf);
    pdf_lexbuf_fin(ctx_, &buf);
    fz_drop_stream(ctx_, stm);
    Finish();
    // Drops the reference the font table holds. Runs took their own in ShowOp, so fonts in use
    // outlive the parser.
    for (auto& f : fonts_) pde::Release(f.second);
    return root;
  }

 private:
  // Reads tokens until the end or the first one it can't handle. chunkStart moves only when an
  // operator is complete, so on an early exit the unfinished operator and all that follows go to
  // tail_ as they stand.
  void Loop(fz_stream* stm, pdf_lexbuf* buf) {
    std::vector<Operand> operands;
    // These pointers lead into vectors that can grow, which would move their elements. They stay
    // valid because new operands go only to the innermost open array, so no enclosing vector grows
    // while one of its arrays is open.
    std::vector<std::vector<Operand>*> arrays;  // open arrays
    int dictDepth = 0;
    bool damaged = false;
    size_t chunkStart = 0;
    for (;;) {
      pdf_token tok;
      if (!Lex(ctx_, stm, buf, &tok) || tok == PDF_TOK_ERROR || tok == PDF_TOK_EOF) break;
      // Skips the inside of a dictionary, counting nested ones. For << /A << /B 1 >> >> the depth
      // goes 1, 2, 1, 0, and normal parsing resumes after the last closing token.
      if (dictDepth > 0) {
        if (tok == PDF_TOK_OPEN_DICT) ++dictDepth;
        if (tok == PDF_TOK_CLOSE_DICT) --dictDepth;
        continue;
      }
      Operand op;
      op.tok = tok;
      switch (tok) {
        case PDF_TOK_OPEN_DICT:
          dictDepth = 1;
          op.tok = PDF_TOK_OPEN_DICT;  // stands for the whole dictionary
          break;
        case PDF_TOK_OPEN_ARRAY: {
          // The break leaves only the switch; the damaged flag then ends the loop before the token
          // is stored. With 32 arrays open, the 33rd opening bracket triggers it.
          if (arrays.size() >= kMaxOperandNesting) {
            damaged = true;
            break;
          }
          auto& target = arrays.empty() ? operands : *arrays.back();
          target.push_back(op);
          arrays.push_back(&target.back().items);
          continue;
        }
        case PDF_TOK_CLOSE_ARRAY:
          if (!arrays.empty()) arrays.pop_back();
          continue;
        case PDF_TOK_INT: op.num = static_cast<float>(buf->i); break;
        case PDF_TOK_REAL: op.num = buf->f; break;
        case PDF_TOK_NAME:
        case PDF_TOK_STRING:
        case PDF_TOK_KEYWORD: op.str.assign(buf->scratch, buf->len); break;
        default: break;
      }
      if (damaged) break;
      // Only a keyword outside all arrays is an operator. Everything else, keywords inside an
      // array included, is an operand.
      if (tok != PDF_TOK_KEYWORD || !arrays.empty()) {
        (arrays.empty() ? operands : *arrays.back()).push_back(op);
        continue;
      }
      int64_t end = 0;
      if (!Tell(ctx_, stm, &end)) break;
      if (op.str == "ID") {
        // Inline image data runs to an "EI" between white space.
        size_t i = static_cast<size_t>(end) + 1, found = std::string::npos;
        // The search starts one byte past the white space that follows ID, so that bytes_[i - 1]
        // is valid and empty data is found too. In "ID EI" the keyword ends at 2, i starts at 3
        // and matches at once, and end becomes 5.
        for (; i + 1 < bytes_.size(); ++i) {
          if (bytes_[i] == 'E' && bytes_[i + 1] == 'I' && IsWhite(bytes_[i - 1]) &&
              (i + 2 == bytes_.size() || IsWhite(bytes_[i + 2]) || IsDelim(bytes_[i + 2]))) {
            found = i;
            break;
          }
        }
        if (found == std::string::npos) break;  // the rest is kept as it is
        end = static_cast<int64_t>(found + 2);
        // The lexer must resume after the image data, as it would otherwise read binary bytes as
        // tokens. The keyword then becomes EI, so that Operator sees the whole image as one
        // operator.
        if (!Seek(ctx_, stm, end)) break;
        op.str = "EI";
      }
      // The chunk starts where the last operator ended. In "q 1 0 0 1 5 5 cm" q ends at 1, so the
      // chunk of cm is bytes 1 to 16, leading space included. Joined in order, the chunks give
      // back the content.
      std::string chunk = bytes_.substr(chunkStart, static_cast<size_t>(end) - chunkStart);
      if (op.str == "BI" || op.str == "EI") {
        // The image's dictionary and data are one piece with BI.
        if (op.str == "BI") {
          // chunkStart stays where it is, so if no end of the data is found the tail still begins
          // with BI.
          inlineStart_ = chunkStart;
          operands.clear();
          continue;
        }
        chunk = bytes_.substr(inlineStart_, static_cast<size_t>(end) - inlineStart_);
      }
      chunkStart = static_cast<size_t>(end);
      Operator(op.str, operands, chunk);
      operands.clear();
    }
    if (chunkStart < bytes_.size()) tail_ = bytes_.substr(chunkStart);
  }

  Content* Top() { return stack_.back(); }

  // Appends raw text to the current content. Neighbouring state texts merge, so two items without
  // an element never stand side by side: "q" followed by " 2 w" gives the one item "q 2 w".
  void AddState(const std::string& raw) {
    if (raw.empty()) return;
    auto& items = Top()->items;
    if (!items.empty() && !items.back().elem) items.back().raw += raw;
    else items.push_back(Item{raw, nullptr});
  }

  void AddElement(Element* e) {
    e->parsed = true;
    Top()->items.push_back(Item{"", e});
  }

  // A missing operand counts as 0, so callers need not check how many there are.
  static float Num(const std::vector<Operand>& ops, size_t i) { return i < ops.size() ? ops[i].num : 0.0f; }

  // Gives up a path that was not painted. Its text is kept as state, in place, and only the
  // collected geometry is dropped.
  void FlushPath() {
    if (!pathRaw_.empty()) AddState(pathRaw_);
    pathRaw_.clear();
    pathData_.clear();
    pathBox_ = fz_empty_rect;
  }

  // Points go through the CTM in force when they are read. Curves add their control points,
  // between which a Bézier curve always stays; line width is not added.
  void PathPoint(float x, float y) {
    fz_point p = fz_transform_point_xy(x, y, gs_.ctm);
    pathBox_ = fz_include_point_in_rect(pathBox_, p);
  }

  void Colour(Colour& c, const std::vector<Operand>& ops, int n, const char* space) {
    c.n = n;
    c.space = space;
    for (int i = 0; i < 4; ++i) c.v[i] = i < n ? Num(ops, i) : 0.0f;
  }

  // The colour space stays as cs or CS left it; the component count comes from the numeric
  // operands, at most four. Numbers must come before a pattern name, since they are read by
  // position. With the space Pattern, "0.2 0.4 /P1 scn" stores both numbers but sets n to 0.
  void SetColourN(pde::Colour& c, const std::vector<Operand>& ops) {
    int n = 0;
    for (const auto& o : ops)
      if (o.tok == PDF_TOK_INT || o.tok == PDF_TOK_REAL) ++n;
    if (n > 4) n = 4;
    c.n = c.space == "Pattern" ? 0 : n;
    for (int i = 0; i < 4; ++i) c.v[i] = i < n ? ops[i].num : 0.0f;
  }

  // Never returns null. A name missing from the resources gets a Font without dictionary or
  // descriptor, which is cached as well, so each name is looked up once. The table owns the
  // result; whoever stores it must acquire it.
  Font* FontNamed(const std::string& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end()) return it->second;
    Font* f = new Font;
    f->doc = doc_;
    f->cosDoc = cosDoc_;
    pdf_obj* dict = Lookup(ctx_, res_, "Font", name.c_str());
    if (dict) {
      f->dict = pdf_keep_obj(ctx_, dict);
      f->desc = LoadFont(ctx_, doc_, res_, dict);
      f->baseFont = NameOf(ctx_, dict, PDF_NAME(BaseFont));
      f->subtype = NameOf(ctx_, dict, PDF_NAME(Subtype));
      f->encoding = NameOf(ctx_, dict, PDF_NAME(Encoding));
      // An encoding may also be a dictionary, for which NameOf gave an empty string; the name of
      // its base encoding is used then.
      if (f->encoding.empty()) {
        pdf_obj* enc = DictGet(ctx_, dict, PDF_NAME(Encoding));
        if (enc) f->encoding = NameOf(ctx_, enc, PDF_NAME(BaseEncoding));
      }
    }
    fonts_[name] = f;
    return f;
  }

  // Shows one string: the run's glyph boxes and the text matrix moved on.
  void Show(pde::Run& run, const std::string& s) {
    Font* font = run.font;
    pdf_font_desc* desc = font ? font->desc : nullptr;
    float size = gs_.fontSize, hs = gs_.hScale / 100.0f;
    float ascent = 0.8f, descent = -0.2f;
    // Font metrics are in thousandths of the font size and are used only if both are set and in
    // the right order. An ascent of 750 becomes 0.75, which is 9 units at size 12.
    if (desc && desc->ascent != 0 && desc->descent != 0 && desc->ascent > desc->descent) {
      ascent = desc->ascent / 1000.0f;
      descent = desc->descent / 1000.0f;
    }
    fz_matrix trm = fz_concat(tm_, gs_.ctm);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char* e = p + s.size();
    while (p < e) {
      unsigned int cpt = *p;
      int n = 1;
      int cid = cpt;
      // Without a descriptor or encoding each byte counts as one glyph, half the font size wide.
      float w = 500;
      if (desc && desc->encoding) {
        n = pdf_decode_cmap(desc->encoding, const_cast<unsigned char*>(p), const_cast<unsigned char*>(e), &cpt);
        // Each round must consume at least one byte, or the loop would not end.
        if (n < 1) n = 1;
        cid = pdf_lookup_cmap(desc->encoding, cpt);
        if (cid < 0) cid = 0;
        w = static_cast<float>(pdf_lookup_hmtx(ctx_, desc, cid).w);
      }
      p += n;
      float adv = w / 1000.0f * size;
      fz_rect glyph = fz_make_rect(0, descent * size + gs_.rise, adv * hs, ascent * size + gs_.rise);
      glyph = fz_transform_rect(glyph, trm);
      run.bbox = fz_union_rect(run.bbox, glyph);
      // Word spacing applies only to the single-byte code 32, not to a longer code of the same
      // value. A 500 wide glyph at size 12 with character spacing 1 and scale 100 advances 6 + 1 =
      // 7. The glyph box above leaves the spacing out.
      float tx = (adv + gs_.charSpace + (n == 1 && cpt == 32 ? gs_.wordSpace : 0.0f)) * hs;
      tm_ = fz_pre_translate(tm_, tx, 0);
      trm = fz_concat(tm_, gs_.ctm);
    }
  }

  // A positive number moves the next glyph back: 120 at size 10 and scale 100 shifts by -1.2.
  void Kern(float k) { tm_ = fz_pre_translate(tm_, -k / 1000.0f * gs_.fontSize * gs_.hScale / 100.0f, 0); }

  // Steps from the start of the line, not from the end of the text shown, so tlm_ moves first and
  // tm_ is copied from it.
  void NextLine() {
    tlm_ = fz_pre_translate(tlm_, 0, -gs_.leading);
    tm_ = tlm_;
  }

  // Builds one run from one showing operator. The order matters: the spacing and line move of '
  // and " come first, then the matrices and state are recorded, and only then does Show advance
  // tm_. The run thus holds its starting position.
  void ShowOp(const std::string& opName, const std::vector<Operand>& ops, const std::string& chunk) {
    Text* text = text_;
    pde::Run run;
    run.font = FontNamed(gs_.fontName);
    pde::Acquire(run.font);
    if (opName == "'" || opName == "\"") {
      if (opName == "\"") {
        gs_.wordSpace = Num(ops, 0);
        gs_.charSpace = Num(ops, 1);
      }
      NextLine();
    }
    run.tm = tm_;
    run.matrix = fz_concat(tm_, gs_.ctm);
    run.gs = gs_;
    if (opName == "TJ") {
      if (!ops.empty())
        for (const auto& item : ops[0].items) {
          if (item.tok == PDF_TOK_STRING) {
            // All strings of the array join into one run. For [(A) 120 (B)] the bytes are "AB";
            // the 120 affects only positions and otherwise lives on in the chunk.
            run.bytes += item.str;
            Show(run, item.str);
          } else if (item.tok == PDF_TOK_INT || item.tok == PDF_TOK_REAL) {
            Kern(item.num);
          }
        }
      run.showRaw = chunk;
    } else {
      const Operand* str = nullptr;
      for (const auto& o : ops)
        if (o.tok == PDF_TOK_STRING) str = &o;
      if (str) {
        run.bytes = str->str;
        Show(run, str->str);
      }
      // showRaw shows the string without moving to the next line, as run.tm already includes that
      // move. Tj and TJ can use their own text, while ' and " are rewritten as a plain Tj, the
      // latter with its two spacings in front.
      if (opName == "Tj") run.showRaw = chunk;
      else if (opName == "'") run.showRaw = " " + HexString(run.bytes) + " Tj";
      else
        run.showRaw =
            " " + pde::Num(gs_.wordSpace) + " Tw " + pde::Num(gs_.charSpace) + " Tc " + HexString(run.bytes) + " Tj";
    }
    text->bbox = fz_union_rect(text->bbox, run.bbox);
    // The index is taken before the run is added, so it points at this very run. Pieces that show
    // nothing carry -1.
    text->pieces.push_back(TextPiece{chunk, static_cast<int>(text->runs.size())});
    text->runs.push_back(std::move(run));
  }

  bool TextStateOp(const std::string& o, const std::vector<Operand>& ops) {
    if (o == "Tc") gs_.charSpace = Num(ops, 0);
    else if (o == "Tw") gs_.wordSpace = Num(ops, 0);
    else if (o == "Tz") gs_.hScale = Num(ops, 0);
    else if (o == "TL") gs_.leading = Num(ops, 0);
    else if (o == "Ts") gs_.rise = Num(ops, 0);
    else if (o == "Tr") gs_.render = static_cast<int>(Num(ops, 0));
    else if (o == "Tf") {
      gs_.fontName = ops.empty() ? "" : ops[0].str;
      gs_.fontSize = Num(ops, 1);
    } else return false;
    return true;
  }

  // Applies an operator to gs_ only; keeping its text is up to the caller. Anything unknown here
  // goes on to TextStateOp, which returns false if it doesn't know it either. cm puts its matrix
  // before the CTM: a shift by 10 under a scale of 2 moves the drawing by 20.
  bool StateOp(const std::string& o, const std::vector<Operand>& ops) {
    if (o == "q") saved_.push_back(gs_);
    else if (o == "Q") {
      // A Q without a matching q leaves the state alone.
      if (!saved_.empty()) {
        gs_ = saved_.back();
        saved_.pop_back();
      }
    } else if (o == "cm")
      gs_.ctm = fz_concat(fz_make_matrix(Num(ops, 0), Num(ops, 1), Num(ops, 2), Num(ops, 3), Num(ops, 4), Num(ops, 5)),
                          gs_.ctm);
    else if (o == "w") gs_.lineWidth = Num(ops, 0);
    else if (o == "J") gs_.lineCap = static_cast<int>(Num(ops, 0));
    else if (o == "j") gs_.lineJoin = static_cast<int>(Num(ops, 0));
    else if (o == "M") gs_.miterLimit = Num(ops, 0);
    else if (o == "i") gs_.flatness = Num(ops, 0);
    else if (o == "g") Colour(gs_.fill, ops, 1, "DeviceGray");
    else if (o == "G") Colour(gs_.stroke, ops, 1, "DeviceGray");
    else if (o == "rg") Colour(gs_.fill, ops, 3, "DeviceRGB");
    else if (o == "RG") Colour(gs_.stroke, ops, 3, "DeviceRGB");
    else if (o == "k") Colour(gs_.fill, ops, 4, "DeviceCMYK");
    else if (o == "K") Colour(gs_.stroke, ops, 4, "DeviceCMYK");
    else if (o == "cs" || o == "CS") {
      pde::Colour& c = o == "cs" ? gs_.fill : gs_.stroke;
      c.space = ops.empty() ? "" : ops[0].str;
      // A space known only by its resource name counts as one component until sc or scn sets the
      // number from its operands.
      c.n = c.space == "DeviceRGB" ? 3 : c.space == "DeviceCMYK" ? 4 : c.space == "Pattern" ? 0 : 1;
      for (float& v : c.v) v = 0;
    } else if (o == "sc" || o == "scn") SetColourN(gs_.fill, ops);
    else if (o == "SC" || o == "SCN") SetColourN(gs_.stroke, ops);
    else if (o == "d" || o == "ri" || o == "gs" || o == "d0" || o == "d1" || o == "BX" || o == "EX" || o == "MP" ||
             o == "DP")
      ;
    else return TextStateOp(o, ops);
    return true;
  }

  // The order of the tests matters. Path construction and painting come first; any other operator
  // ends a pending path; an open text object then takes everything up to ET; only outside text can
  // containers, XObjects, shadings and inline images arise. What is left is state.
  void Operator(const std::string& o, const std::vector<Operand>& ops, const std::string& chunk) {
    // Path construction collects until the painting operator.
    if (o == "m" || o == "l" || o == "c" || o == "v" || o == "y" || o == "h" || o == "re" || o == "W" || o == "W*") {
      if (text_) {  // not allowed in a text object; kept in place
        text_->pieces.push_back(TextPiece{chunk, -1});
        return;
      }
      // W and W* leave their mark only in this text, not in pathData_.
      pathRaw_ += chunk;
      auto fx = [&](size_t i) { return FixedFromFloat(Num(ops, i)); };
      if (o == "m" || o == "l") {
        // pathData_ is a flat list in which each segment code is followed by its coordinates, in
        // user space and fixed point: "10 20 m" adds kPDEMoveTo, 10 and 20. The CTM is applied
        // only to the box.
        pathData_.insert(pathData_.end(), {o == "m" ? kPDEMoveTo : kPDELineTo, fx(0), fx(1)});
        PathPoint(Num(ops, 0), Num(ops, 1));
      } else if (o == "c") {
        pathData_.insert(pathData_.end(), {kPDECurveTo, fx(0), fx(1), fx(2), fx(3), fx(4), fx(5)});
        for (size_t i = 0; i < 6; i += 2) PathPoint(Num(ops, i), Num(ops, i + 1));
      } else if (o == "v" || o == "y") {
        pathData_.insert(pathData_.end(), {o == "v" ? kPDECurveToV : kPDECurveToY, fx(0), fx(1), fx(2), fx(3)});
        for (size_t i = 0; i < 4; i += 2) PathPoint(Num(ops, i), Num(ops, i + 1));
      } else if (o == "re") {
        pathData_.insert(pathData_.end(), {kPDERect, fx(0), fx(1), fx(2), fx(3)});
        float x = Num(ops, 0), y = Num(ops, 1), w = Num(ops, 2), h = Num(ops, 3);
        // All four corners are needed, because under a rotated or skewed CTM two opposite ones
        // don't span the box.
        PathPoint(x, y), PathPoint(x + w, y), PathPoint(x, y + h), PathPoint(x + w, y + h);
      } else if (o == "h") {
        pathData_.push_back(kPDEClosePath);
      }
      return;
    }
    static const std::map<std::string, ASUns32> kPaint = {{"S", kPDEStroke},
                                                          {"s", kPDEStroke},
                                                          {"f", kPDEFill},
                                                          {"F", kPDEFill},
                                                          {"f*", kPDEEoFill},
                                                          {"B", kPDEFill | kPDEStroke},
                                                          {"B*", kPDEEoFill | kPDEStroke},
                                                          {"b", kPDEFill | kPDEStroke},
                                                          {"b*", kPDEEoFill | kPDEStroke},
                                                          {"n", kPDEInvisible}};
    auto paint = kPaint.find(o);
    if (paint != kPaint.end() && !text_) {
      // A path ended by n paints nothing, and its usual purpose is to set a clip, so it becomes
      // state that affects what follows.
      if (o == "n" || pathData_.empty()) {
        AddState(pathRaw_ + chunk);
      } else {
        Path* path = new Path;
        path->raw = pathRaw_ + chunk;
        path->data = pathData_;
        path->paintOp = paint->second;
        path->bbox = pathBox_;
        path->matrix = path->drawnCtm = gs_.ctm;
        path->gs = gs_;
        AddElement(path);
      }
      pathRaw_.clear();
      pathData_.clear();
      pathBox_ = fz_empty_rect;
      return;
    }
    // Must come before the current chunk is stored, so that the path's text keeps its place in
    // front of it.
    FlushPath();

    if (text_) {
      if (o == "ET") {
        text_->pieces.push_back(TextPiece{chunk, -1});
        FinishText();
        return;
      }
      if (o == "Tj" || o == "TJ" || o == "'" || o == "\"") {
        ShowOp(o, ops, chunk);
        return;
      }
      if (o == "Td" || o == "TD") {
        // TD also sets the leading: "0 -14 TD" makes it 14, and a later T* moves down by another
        // 14.
        if (o == "TD") gs_.leading = -Num(ops, 1);
        tlm_ = fz_pre_translate(tlm_, Num(ops, 0), Num(ops, 1));
        tm_ = tlm_;
      } else if (o == "Tm") {
        tlm_ = tm_ = fz_make_matrix(Num(ops, 0), Num(ops, 1), Num(ops, 2), Num(ops, 3), Num(ops, 4), Num(ops, 5));
      } else if (o == "T*") {
        NextLine();
      } else {
        StateOp(o, ops);
      }
      // Marked-content operators end up here too, so no container opens or closes inside a text
      // object.
      text_->pieces.push_back(TextPiece{chunk, -1});
      return;
    }

    if (o == "BT") {
      text_ = new Text;
      text_->matrix = text_->drawnCtm = gs_.ctm;
      text_->gs = gs_;
      text_->pieces.push_back(TextPiece{chunk, -1});
      // Only the two matrices start afresh; font, spacing and the rest of the text state carry
      // over from gs_.
      tm_ = tlm_ = fz_identity;
      return;
    }
    if (o == "BMC" || o == "BDC") {
      Container* c = new Container;
      c->tag = ops.empty() ? "" : ops[0].str;
      // An inline property dictionary was skipped by Loop, so "<<>>" stands in for it; its real
      // text is in openRaw.
      if (o == "BDC" && ops.size() > 1) c->propsRaw = ops[1].tok == PDF_TOK_NAME ? "/" + ops[1].str : "<<>>";
      c->openRaw = chunk;
      c->closed = false;
      c->content = new Content;
      c->content->doc = doc_;
      c->content->resources = pdf_keep_obj(ctx_, res_);
      c->content->cosDoc = cosDoc_;
      c->matrix = c->drawnCtm = gs_.ctm;
      // The container must join its parent before its own content goes on stack_, or it would be
      // added to itself.
      AddElement(c);
      openContainers_.push_back(c);
      stack_.push_back(c->content);
      return;
    }
    if (o == "EMC") {
      // An EMC with nothing to close is kept as state text.
      if (openContainers_.empty()) {
        AddState(chunk);
        return;
      }
      Container* c = openContainers_.back();
      c->closeRaw = chunk;
      c->closed = true;
      CloseContainer();
      return;
    }
    if (o == "Do" || o == "sh" || o == "EI" || o == "PS") {
      int type = kPDEPS;
      pdf_obj* obj = nullptr;
      std::string name = (o == "Do" || o == "sh") && !ops.empty() ? ops[0].str : "";
      fz_rect unit = fz_unit_rect;
      // An image fills the unit square, so the CTM alone gives its box: scaled to 200 by 100 and
      // moved to 50, 50 it covers 50, 50 to 250, 150.
      fz_rect box = fz_transform_rect(unit, gs_.ctm);
      if (o == "Do") {
        obj = Lookup(ctx_, res_, "XObject", name.c_str());
        std::string sub = obj ? NameOf(ctx_, obj, PDF_NAME(Subtype)) : "";
        if (sub == "Image") type = kPDEImage;
        else if (sub == "Form") {
          type = kPDEForm;
          fz_rect bb = fz_empty_rect;
          fz_matrix fm = fz_identity;
          FormGeometry(ctx_, obj, &bb, &fm);
          // A form's own matrix applies before the CTM.
          box = fz_transform_rect(bb, fz_concat(fm, gs_.ctm));
        } else if (sub == "PS") type = kPDEPS;
        else {
          AddState(chunk);  // a missing XObject draws nothing
          return;
        }
      } else if (o == "sh") {
        type = kPDEShading;
        obj = Lookup(ctx_, res_, "Shading", name.c_str());
        // sh paints the whole clip area, which is not tracked here, so the box has no limit.
        box = fz_infinite_rect;
      } else if (o == "EI") {
        type = kPDEImage;
      }
      XObj* x = new XObj(type);
      x->raw = chunk;
      x->name = name;
      // Lookup only lent the object, so the element takes its own reference. For EI and PS it is
      // null, which pdf_keep_obj accepts.
      x->obj = pdf_keep_obj(ctx_, obj);
      x->resources = pdf_keep_obj(ctx_, res_);
      x->cosDoc = cosDoc_;
      x->matrix = x->drawnCtm = gs_.ctm;
      x->bbox = box;
      x->gs = gs_;
      AddElement(x);
      return;
    }
    // The result is ignored on purpose: known or not, the operator's text is kept.
    StateOp(o, ops);
    AddState(chunk);
  }

  // A text object that shows nothing only sets state.
  void FinishText() {
    for (auto& p : text_->pieces) text_->raw += p.raw;
    if (text_->runs.empty()) {
      AddState(text_->raw);
      pde::Release(text_);
    } else {
      AddElement(text_);
    }
    text_ = nullptr;
  }

  void CloseContainer() {
    openContainers_.pop_back();
    stack_.pop_back();
  }

  // Closes whatever the content left open, from the inside out: path and text must be added while
  // their container is still on top. Containers closed here keep closed as false, and the tail
  // goes to the root.
  void Finish() {
    FlushPath();
    if (text_) FinishText();
    while (!openContainers_.empty()) CloseContainer();
    AddState(tail_);
    Content* root = stack_.front();
    root->openSaves = static_cast<int>(saved_.size());
    // The CTM once the open saves are undone, which is the one stored by the outermost unmatched
    // q. "q 2 0 0 2 0 0 cm" on an identity base gives one open save and an identity endCtm.
    root->endCtm = saved_.empty() ? gs_.ctm : saved_.front().ctm;
  }

  fz_context* ctx_;
  pdf_document* doc_;
  pdf_obj* res_;
  CosDoc cosDoc_;
  // A reference, not a copy: the caller's string must outlive the parser.
  const std::string& bytes_;
  GState gs_;
  std::vector<GState> saved_;
  // The root is at the front, the content now being filled at the back. It always holds one entry
  // more than openContainers_, so Top is valid throughout.
  std::vector<Content*> stack_;
  std::vector<Container*> openContainers_;
  std::map<std::string, Font*> fonts_;
  // Set from BT to ET, and owned by the parser until FinishText adds it to the tree or releases
  // it.
  Text* text_ = nullptr;
  fz_matrix tm_ = fz_identity, tlm_ = fz_identity;
  std::string pathRaw_;
  std::vector<ASInt32> pathData_;
  fz_rect pathBox_ = fz_empty_rect;
  size_t inlineStart_ = 0;
  std::string tail_;
};

}  // namespace

// The caller owns the returned tree. Damaged content still gives one, with the part that could not
// be parsed kept as raw text at its end.
Content* Parse(pdf_document* doc, pdf_obj* resources, CosDoc cosDoc, const std::string& bytes,
               const fz_matrix& baseCtm) {
  Parser parser(doc, resources, cosDoc, bytes, baseCtm);
  return parser.Go();
}

}  // namespace pde
