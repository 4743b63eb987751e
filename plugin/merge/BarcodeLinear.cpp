// The four linear symbologies as element widths from their published
// tables, expanded into modules.
#include "merge/BarcodeLinear.h"

#include <cstring>
#include <string>

namespace {

using Modules = std::vector<std::uint8_t>;

// Appends elements given as widths in modules, alternately dark and light,
// starting dark.
void AddWidths(Modules& out, const char* widths) {
  bool dark = true;
  // Each digit is a run length, so "212" appends 1 1 0 1 1.
  for (const char* p = widths; *p; ++p, dark = !dark) out.insert(out.end(), static_cast<size_t>(*p - '0'), dark);
}

// --- Code 39 -------------------------------------------------------------

constexpr char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";
// Nine elements (bar, space, ..., bar); 1 marks a wide one.
constexpr const char* kCode39Wide[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101", "100100100",
    "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000", "000001101", "100001100",
    "001001100", "000011100", "100000011", "001000011", "101000010", "000010011", "100010010", "001010010", "000000111",
    "100000110", "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000", "011010000",
    "010000101", "110000100", "011000100", "010010100", "010101000", "010100010", "010001010", "000101010"};

// Frames the text with the start and stop character "*" and looks each character up by its
// position in kCode39Chars, so that string and kCode39Wide must keep the same order. Lower case is
// folded to capitals, as the table has no small letters.
bool EncodeCode39(const char* text, Modules& out) {
  std::string framed = "*";
  for (const char* p = text; *p; ++p) {
    char c = *p;
    framed += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  framed += '*';
  for (char c : framed) {
    const char* at = c ? std::strchr(kCode39Chars, c) : nullptr;
    if (!at) return false;
    const char* wide = kCode39Wide[at - kCode39Chars];
    // Even elements are bars and odd ones spaces, three modules when wide and one when narrow. "0"
    // has the pattern 000110100 and becomes 1 0 1 000 111 0 111 0 1, 15 modules.
    for (int i = 0; i < 9; ++i) out.insert(out.end(), wide[i] == '1' ? 3 : 1, i % 2 == 0);
    out.push_back(0);  // the narrow gap between characters
  }
  out.pop_back();  // none after the stop character
  return true;
}

// --- Code 93 -------------------------------------------------------------

// Values 0-42 are the characters "0-9A-Z-. $/+%"; 43 to 46 are the shift
// characters ($), (%), (/) and (+).
constexpr const char* kCode93Widths[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};
// A character's position here is its value and its index into kCode93Widths, so the two must stay
// in step.
constexpr char kCode93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr int kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46;

// The character must be in kCode93Chars, since a failed search is not caught; the callers pass
// only digits, capitals, space, "-" and ".".
int Code93Value(char c) { return static_cast<int>(std::strchr(kCode93Chars, c) - kCode93Chars); }

// The full-ASCII table: one value for digits, capitals, space, "-" and
// ".", a shift character and a capital for every other code.
void Code93FullAscii(unsigned char c, std::vector<int>& values) {
  auto pair = [&](int shift, char letter) {
    values.push_back(shift);
    values.push_back(Code93Value(letter));
  };
  // The characters $ / + % have values of their own but are sent as pairs: "%" becomes 45, 14,
  // that is (/) and E. The branches below rely on their order, each upper bound assuming that the
  // codes before it are already taken.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.') {
    values.push_back(Code93Value(static_cast<char>(c)));
  } else if (c == 0) {
    pair(kShiftPercent, 'U');
  } else if (c <= 26) {
    pair(kShiftDollar, static_cast<char>('A' + c - 1));
  } else if (c <= 31) {
    pair(kShiftPercent, static_cast<char>('A' + c - 27));
  } else if (c <= ',') {
    pair(kShiftSlash, static_cast<char>('A' + c - '!'));
  } else if (c == '/') {
    pair(kShiftSlash, 'O');
  } else if (c == ':') {
    pair(kShiftSlash, 'Z');
  } else if (c <= '?') {
    pair(kShiftPercent, static_cast<char>('F' + c - ';'));
  } else if (c == '@') {
    pair(kShiftPercent, 'V');
  } else if (c <= '_') {
    pair(kShiftPercent, static_cast<char>('K' + c - '['));
  } else if (c == '`') {
    pair(kShiftPercent, 'W');
  } else if (c <= 'z') {
    // For example "a" becomes 46, 10, that is (+) and A.
    pair(kShiftPlus, static_cast<char>('A' + c - 'a'));
  } else {
    pair(kShiftPercent, static_cast<char>('P' + c - '{'));  // { | } ~ DEL
  }
}

// Weighted sum modulo 47, the weights counting 1, 2, 3 from the last value backwards and starting
// again at 1 after maxWeight. The result is 0 to 46, so it is always an index into kCode93Widths.
int Code93Check(const std::vector<int>& values, int maxWeight) {
  int sum = 0, weight = 1;
  for (size_t i = values.size(); i-- > 0;) {
    sum += values[i] * weight;
    weight = weight == maxWeight ? 1 : weight + 1;
  }
  return sum % 47;
}

bool EncodeCode93(const char* text, Modules& out) {
  std::vector<int> values;
  for (const char* p = text; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c > 127) return false;
    Code93FullAscii(c, values);
  }
  // The order matters, as the second check character also covers the first. For "A" the values are
  // 10, then check 10, then 10 * 1 + 10 * 2 = 30.
  values.push_back(Code93Check(values, 20));
  values.push_back(Code93Check(values, 15));
  AddWidths(out, "111141");  // start
  for (int v : values) AddWidths(out, kCode93Widths[v]);
  AddWidths(out, "1111411");  // stop and its termination bar
  return true;
}

// --- Code 128 ------------------------------------------------------------

constexpr const char* kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int kStartB = 104, kStop = 106, kShift = 98, kCodeC = 99, kCodeB = 100, kCodeA = 101, kFnc1 = 102;
// Text bytes from here on stand for the values 96 and up.
constexpr unsigned kFirstFunctionByte = 196;

// Values of the text in code sets A, B and C, starting in B; -1 for a
// character with no value in the set it falls in.
bool Code128Values(const char* text, std::vector<int>& values) {
  enum Set { A, B, C } set = B;
  bool shifted = false;
  for (const char* p = text; *p;) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= kFirstFunctionByte) {
      // Byte 196 gives value 96 and byte 202 gives 102, the last one accepted.
      int v = static_cast<int>(c - kFirstFunctionByte) + 96;
      // Start and stop characters have no place inside a symbol; in code
      // set C only the set changes and FNC1 are characters.
      if (v > kFnc1 || (set == C && v < kCodeB) || (v == kShift && shifted)) return false;
      values.push_back(v);
      ++p;
      if (v == kShift) {
        shifted = true;
        // Skips the reset below, so the shift is still pending when the next character is read.
        continue;
      }
      if (v == kCodeC) set = C;
      else if (v == kCodeB && set != B) set = B;  // in B itself it is FNC4
      else if (v == kCodeA && set != A) set = A;
      // Any other function character uses up a pending shift.
      shifted = false;
      continue;
    }
    if (set == C) {
      // Set C packs two digits into one value, "42" giving 42. An odd digit at the end fails here,
      // because the terminating zero is not a digit, and so nothing after it is read.
      if (c < '0' || c > '9' || p[1] < '0' || p[1] > '9') return false;
      values.push_back((c - '0') * 10 + (p[1] - '0'));
      p += 2;
      continue;
    }
    // A shift swaps A and B for one character and leaves the current set alone. In B, the bytes
    // "a", 198, 1 give the values 65, 98, 65.
    Set effective = shifted ? (set == A ? B : A) : set;
    shifted = false;
    if (effective == A) {
      // Set A holds 32 to 95 as values 0 to 63 and the control codes after them, so a tab (9)
      // becomes 73.
      if (c >= 32 && c <= 95) values.push_back(c - 32);
      else if (c < 32) values.push_back(c + 64);
      else return false;
    } else {
      if (c >= 32 && c <= 127) values.push_back(c - 32);
      else return false;
    }
    ++p;
  }
  // A shift at the very end has no character to act on, so the text is refused.
  return !shifted;
}

bool EncodeCode128(const char* text, Modules& out) {
  std::vector<int> values;
  if (!Code128Values(text, values)) return false;
  int check = kStartB;
  // The start value counts once and each later value is multiplied by its position from 1. "A" has
  // value 33, so the check is (104 + 33) % 103 = 34. Reducing at every step gives the same
  // remainder and keeps the sum small.
  for (size_t i = 0; i < values.size(); ++i) check = (check + values[i] * static_cast<int>(i + 1)) % 103;
  AddWidths(out, kCode128Widths[kStartB]);
  for (int v : values) AddWidths(out, kCode128Widths[v]);
  AddWidths(out, kCode128Widths[check]);
  AddWidths(out, kCode128Widths[kStop]);
  return true;
}

// --- EAN-13 --------------------------------------------------------------

// Odd-parity (set A) digit patterns; set C is their complement and set B
// their complement reversed.
constexpr const char* kEanOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                     "0110001", "0101111", "0111011", "0110111", "0001011"};
// Parity of the left six digits by the first digit: 1 odd, 0 even.
constexpr const char* kEanParity[10] = {"111111", "110100", "110010", "110001", "101100",
                                        "100110", "100011", "101010", "101001", "100101"};

void AddBits(Modules& out, const char* bits) {
  for (const char* p = bits; *p; ++p) out.push_back(*p == '1');
}

// Derives all three sets from the one table. Digit 0 is 0001101 in A, its complement 1110010 in C,
// and that read backwards, 0100111, in B.
void AddEanDigit(Modules& out, int digit, char set) {
  const char* odd = kEanOdd[digit];
  for (int i = 0; i < 7; ++i) {
    bool bit = odd[set == 'B' ? 6 - i : i] == '1';
    out.push_back(set == 'A' ? bit : !bit);
  }
}

// Uses the first 12 characters only: shorter text is filled up with zeros on the right, and a
// thirteenth digit is replaced by the computed one. The symbol always has 3 + 42 + 5 + 42 + 3 = 95
// modules.
bool EncodeEan13(const char* text, Modules& out) {
  char digits[13];
  size_t n = std::strlen(text);
  for (size_t i = 0; i < 12; ++i) {
    char c = i < n ? text[i] : '0';
    if (c < '0' || c > '9') return false;
    digits[i] = c;
  }
  digits[12] = static_cast<char>('0' + Ean13CheckDigit(digits));
  // The first digit is not drawn itself; the choice of sets for the next six carries it. A leading
  // 1 selects 110100, so those digits use A A B A B B.
  const char* parity = kEanParity[digits[0] - '0'];
  AddBits(out, "101");
  for (int i = 1; i <= 6; ++i) AddEanDigit(out, digits[i] - '0', parity[i - 1] == '1' ? 'A' : 'B');
  AddBits(out, "01010");
  for (int i = 7; i <= 12; ++i) AddEanDigit(out, digits[i] - '0', 'C');
  AddBits(out, "101");
  return true;
}

}  // namespace

// Needs 12 readable digits and does not check them. Weights alternate 1 and 3 from the left:
// 123456789012 sums to 26 + 3 * 22 = 92, giving 8.
int Ean13CheckDigit(const char* twelveDigits) {
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelveDigits[i] - '0') * (i % 2 ? 3 : 1);
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
  return (10 - sum % 10) % 10;
}

bool EncodeLinearBarcode(int type, const char* text, std::vector<std::uint8_t>& modules) {
  modules.clear();
  if (!text || !*text) return false;
  bool ok = false;
  // The numbers match CBarcode::Symbology; Pdf417 is not linear and ends in the default, answering
  // false.
  switch (type) {
    case 0: ok = EncodeCode39(text, modules); break;
    case 1: ok = EncodeCode93(text, modules); break;
    case 2: ok = EncodeCode128(text, modules); break;
    case 3: ok = EncodeEan13(text, modules); break;
    default: break;
  }
  // An encoder can fail after adding modules, as Code 39 does at a bad character midway, so the
  // partial result is dropped.
  if (!ok) modules.clear();
  return ok;
}
