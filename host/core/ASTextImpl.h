// Host text objects and the Unicode conversions the rest of the host shares.
//
// A text object holds UTF-16 code units. The stand-in host's own narrow
// encoding is UTF-8, so every "host encoding" number reads and writes UTF-8.
#pragma once
#include <string>
#include <string_view>

#include "HostImpl.h"

struct _t_ASTextRec {
  std::u16string units;  // host-endian UTF-16, no byte-order mark
  // What ASTextGetEncoded hands out: owned by the text, rebuilt on each call.
  mutable std::string encoded;
};

namespace host {

// UTF-8 to UTF-16. Each ill-formed sequence (overlong forms, encoded
// surrogates, values past U+10FFFF, truncated sequences, stray continuation
// bytes) becomes one U+FFFD, and decoding resumes at the first byte that
// does not belong to it.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. Surrogate pairs become one four-byte character; an
// unpaired surrogate has no UTF-8 form and becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// True when every surrogate in the units is part of a pair, so the text
// survives a trip through UTF-8.
bool HasOnlyPairedSurrogates(std::u16string_view utf16);

// The text as UTF-8 ("" for NULL).
std::string TextToUtf8(ASConstText text);

// A new text object holding the UTF-8 bytes.
ASText TextFromUtf8(std::string_view utf8);

}  // namespace host
