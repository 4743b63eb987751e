// A page's text as text for comparison: every line and character, every
// float by its bits (so that not-a-number values compare too), and with
// `fonts` the address of each character's font.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "pd/PageText.h"

inline std::string PageTextBits(const host::PageText& text, bool fonts) {
  std::ostringstream s;
  auto bits = [&](float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    s << std::hex << b << std::dec << ' ';
  };
  for (const host::TextLine& l : text.lines) {
    s << "line " << l.wmode << ' ';
    for (float v : {l.dir.x, l.dir.y, l.box.x0, l.box.y0, l.box.x1, l.box.y1}) bits(v);
    s << '\n';
    for (uint32_t i = l.first; i < l.first + l.count; ++i) {
      const host::TextChar& c = text.chars[i];
      s << "  " << c.c;
      if (fonts) s << " font " << static_cast<const void*>(text.fonts[static_cast<size_t>(c.font)]);
      s << ' ';
      for (float v : {c.size, c.origin.x, c.origin.y, c.quad.ul.x, c.quad.ul.y, c.quad.ur.x, c.quad.ur.y, c.quad.ll.x,
                      c.quad.ll.y, c.quad.lr.x, c.quad.lr.y})
        bits(v);
      s << '\n';
    }
  }
  return s.str();
}
