// Cabinets: typed entries, ownership, copying and munging, and the stream
// format settings files are written in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "RaisedCode.h"
#include "core/FileSys.h"
#include "core/HostCore.h"

using namespace hostimpl;

namespace {

// Checks a cabinet as a set of typed, keyed entries in memory, and then as commented JSON text
// that is written, read back and compared. Most stream tests go through the same two helpers:
// Write turns a cabinet into a string, and Read turns a string into an owned cabinet. Errors are
// observed as codes returned by RaisedCode around a lambda. Reading checks the whole text, but a
// sub-cabinet is built only when it is first asked for, so the order of reading, getting,
// comparing and writing is part of what many tests check. CabPtr owns top-level cabinets; a
// sub-cabinet belongs to the one it was put into.
struct CabDeleter {
  void operator()(ASCab c) const { ASCabDestroy(c); }
};
using CabPtr = std::unique_ptr<_t_ASCabinetRec, CabDeleter>;

// Takes its block from ASmalloc because the tests hand it to ASCabPutString and never free it
// themselves. A literal, or memory from new, could not be given away like that. The extra byte is
// for the terminator, which strcpy copies too.
char* HostStr(const char* s) {
  char* p = static_cast<char*>(ASmalloc(std::strlen(s) + 1));
  std::strcpy(p, s);
  return p;
}

// The extra byte keeps the request above zero for an empty blob, so "EmptyBinary" still gets a
// real block. It is left unset and is not a terminator: callers pass the length separately, and
// the bytes may contain zeros.
void* HostBlob(const std::string& bytes) {
  void* p = ASmalloc(bytes.size() + 1);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// Closes the stream when the scope ends, so Write and Read can return from the middle of an
// expression without a separate close call.
struct StmCloser {
  ASStm s;
  ~StmCloser() { ASStmClose(s); }
};

std::string Write(ASConstCab cab) {
  // Declared before the stream, which is given its address. Locals are destroyed in reverse order,
  // so the string is still there when the stream closes.
  std::string out;
  StmCloser stm{host::StringStmWrOpen(&out)};
  ASCabWriteToStream(cab, stm.s);
  return out;
}

// The result owns the top-level cabinet. The text may be a temporary, as in Read(Write(...)), and
// both it and the stream are gone before a caller asks for a sub-cabinet; whatever is needed to
// build one later must therefore live in the cabinet itself.
CabPtr Read(const std::string& text) {
  StmCloser stm{ASMemStmRdOpen(text.data(), text.size())};
  return CabPtr(ASCabReadFromStream(stm.s));
}

// Counts the destroy procedure's calls per pointer.
std::vector<void*> gDestroyed;
// Appends in call order, so gDestroyed.back() is the pointer destroyed last and size() is the
// number of calls. The list is shared by the whole program, so a test that counts on it has to
// clear it first.
void RecordDestroy(void* p) { gDestroyed.push_back(p); }

// A cabinet holding one entry of every type that a stream can carry.
CabPtr EveryType() {
  // EachTypeReadsBackAndWrongTypesReadAsDefault expects 19 entries at this level, so a new one
  // here changes that number. The entries inside "Sub" are not part of it.
  CabPtr cab(ASCabNew());
  ASCabPutBool(cab.get(), "Bool", true);
  ASCabPutInt(cab.get(), "IntMin", std::numeric_limits<ASInt32>::min());
  ASCabPutInt(cab.get(), "IntMax", std::numeric_limits<ASInt32>::max());
  // These doubles are chosen for what a careless writer loses: 0.1 has no exact binary form and
  // needs enough digits, the denormal is the smallest positive double, and -0.0 differs from 0.0
  // only in its sign bit.
  ASCabPutDouble(cab.get(), "Tenth", 0.1);
  ASCabPutDouble(cab.get(), "Denormal", std::numeric_limits<double>::denorm_min());
  ASCabPutDouble(cab.get(), "NegZero", -0.0);
  // The value is minus infinity although the key says "Inf". JSON has no number for an infinity or
  // a NaN, so the stream needs another spelling for this entry and the next.
  ASCabPutDouble(cab.get(), "Inf", -std::numeric_limits<double>::infinity());
  ASCabPutDouble(cab.get(), "NaN", std::numeric_limits<double>::quiet_NaN());
  // A double without a fraction has to come back as a double, not as an int entry. ASCabEqual
  // tells the two types apart even when the numbers agree.
  ASCabPutDouble(cab.get(), "Whole", 10.0);
  ASCabPutAtom(cab.get(), "Atom", ASAtomFromString("PDFDocument"));
  // Backslashes and quotes need escaping in JSON, while the accented letters here are valid UTF-8.
  ASCabPutString(cab.get(), "Str", HostStr("C:\\Users\\\xC3\xA9l\xC3\xA8ve \"quoted\""));
  // The single byte E9 at the end is not valid UTF-8, so this string cannot be written as JSON
  // text. WritesTheDocumentedShape shows the form such bytes take, "stringHex".
  ASCabPutString(cab.get(), "Latin1", HostStr("caf\xE9"));
  ASCabPutText(cab.get(), "Text", ASTextFromEncoded("\xE6\x97\xA5 \xF0\x9F\x98\x80", 0));
  // DC00 is a low surrogate with no high one before it, so it has no valid UTF-8 form, and the
  // reader refuses it as an escape in a "text" entry. The round trip therefore depends on the
  // stream carrying it some other way.
  const char16_t lone[] = {u'x', 0xDC00, 0};
  ASCabPutText(cab.get(), "LoneSurrogate", ASTextFromUnicode(lone, kUTF16HostEndian));
  std::string all;
  // Every byte value once, zero included, so a binary entry that was cut at a zero byte or passed
  // through a text conversion would show.
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  ASCabPutBinary(cab.get(), "Binary", HostBlob(all), 256);
  ASCabPutBinary(cab.get(), "EmptyBinary", HostBlob(""), 0);
  ASCabPutNull(cab.get(), "Null");
  // Putting a cabinet hands it over: sub is never destroyed here, and the empty one inside it goes
  // with its parent.
  ASCab sub = ASCabNew();
  ASCabPutInt(sub, "Inner", 7);
  ASCabPutCab(sub, "Empty", ASCabNew());
  ASCabPutCab(cab.get(), "Sub", sub);
  // The address only has to be one that stays valid, and there is no destroy procedure, so nothing
  // is called on it when the cabinet goes. Reading it back needs the same type name, "Thing".
  ASCabPutPointer(cab.get(), "Ptr", "Thing", &gDestroyed, nullptr);
  return cab;
}

TEST(Cabinet, EachTypeReadsBackAndWrongTypesReadAsDefault) {
  CabPtr cab = EveryType();
  ASConstCab c = cab.get();
  EXPECT_EQ(ASCabNumEntries(c), 19);
  EXPECT_TRUE(ASCabGetBool(c, "Bool", false));
  EXPECT_EQ(ASCabGetInt(c, "IntMin", 0), std::numeric_limits<ASInt32>::min());
  EXPECT_EQ(ASCabGetDouble(c, "Tenth", 0), 0.1);
  EXPECT_EQ(ASCabGetAtom(c, "Atom", ASAtomNull), ASAtomFromString("PDFDocument"));
  EXPECT_STREQ(ASCabGetString(c, "Latin1"), "caf\xE9");
  EXPECT_STREQ(ASTextGetEncoded(ASCabGetText(c, "Text"), 0), "\xE6\x97\xA5 \xF0\x9F\x98\x80");
  // Starts at -1 so that the length must have been written by the getter. It is 256 after the next
  // call, which makes the later check for 0 prove that a failed get resets it.
  ASTArraySize n = -1;
  const void* bin = ASCabGetBinary(c, "Binary", &n);
  ASSERT_EQ(n, 256);
  EXPECT_EQ(static_cast<const unsigned char*>(bin)[255], 255);
  EXPECT_EQ(ASCabGetInt(ASCabGetCab(c, "Sub"), "Inner", 0), 7);
  EXPECT_EQ(ASCabGetPointer(c, "Ptr", "Thing"), &gDestroyed);
  EXPECT_EQ(ASCabGetType(c, "Null"), kASValueNull);
  EXPECT_EQ(ASCabGetType(c, "Missing"), kASValueUnknown);
  EXPECT_FALSE(ASCabKnown(c, "Missing"));

  // Wrong type or missing: the default, or NULL.
  EXPECT_EQ(ASCabGetInt(c, "Tenth", -5), -5);
  EXPECT_EQ(ASCabGetBool(c, "IntMax", true), true);
  EXPECT_EQ(ASCabGetAtom(c, "Str", 42u), 42u);
  EXPECT_EQ(ASCabGetString(c, "Text"), nullptr);
  EXPECT_EQ(ASCabGetStringCopy(c, "Missing"), nullptr);
  EXPECT_EQ(ASCabGetText(c, "Str"), nullptr);
  EXPECT_EQ(ASCabGetCab(c, "Bool"), nullptr);
  EXPECT_EQ(ASCabGetBinary(c, "Str", &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ASCabGetPointer(c, "Ptr", "OtherThing"), nullptr);
  // The one conversion: an integer reads as a double.
  EXPECT_EQ(ASCabGetDouble(c, "IntMax", 0), 2147483647.0);

  // The copy must be a block of its own that the caller frees with ASfree, whereas the pointer
  // from ASCabGetString still belongs to the cabinet.
  char* copy = ASCabGetStringCopy(c, "Str");
  EXPECT_NE(copy, ASCabGetString(c, "Str"));
  EXPECT_STREQ(copy, ASCabGetString(c, "Str"));
  ASfree(copy);
}

TEST(Cabinet, OwnershipOnReplaceRemoveDetachAndDestroy) {
  gDestroyed.clear();
  // Only the addresses matter: each variable is an identity to look for in gDestroyed, which fills
  // in the order a, b, c and then a again.
  int a = 0, b = 0, c = 0;
  CabPtr cab(ASCabNew());
  ASCabPutPointer(cab.get(), "P", "T", &a, RecordDestroy);
  ASCabPutPointer(cab.get(), "P", "T", &b, RecordDestroy);  // replaces: a goes
  EXPECT_EQ(gDestroyed, std::vector<void*>{&a});
  ASCabPutPointer(cab.get(), "P", "T", &b, RecordDestroy);  // the same pointer again: kept
  EXPECT_EQ(gDestroyed.size(), 1u);
  ASCabPutInt(cab.get(), "P", 1);  // another type replaces it: b goes
  EXPECT_EQ(gDestroyed.back(), &b);
  ASCabPutPointer(cab.get(), "Q", "T", &c, RecordDestroy);

  // A duplicate shares the pointer without the procedure: freed once.
  CabPtr dup(ASCabDup(cab.get()));
  // Destroying the duplicate must leave the count at 2, for a and b. c is recorded only when the
  // original drops "Q", so the original alone holds the destroy procedure.
  EXPECT_EQ(ASCabGetPointer(dup.get(), "Q", "T"), &c);
  dup.reset();
  EXPECT_EQ(gDestroyed.size(), 2u);
  ASCabRemove(cab.get(), "Q");
  EXPECT_EQ(gDestroyed.back(), &c);

  // Re-putting the text or cabinet the key holds keeps it alive.
  ASCabPutText(cab.get(), "T", ASTextFromEncoded("kept", 0));
  // The new value is the one the key already holds. A put that freed the old value before storing
  // the new one would leave the entry pointing at freed memory, and the read after it would touch
  // that.
  ASCabPutText(cab.get(), "T", ASCabGetText(cab.get(), "T"));
  EXPECT_STREQ(ASTextGetEncoded(ASCabGetText(cab.get(), "T"), 0), "kept");
  ASCabPutCab(cab.get(), "C", ASCabNew());
  ASCabPutCab(cab.get(), "C", ASCabGetCab(cab.get(), "C"));
  ASCabPutInt(ASCabGetCab(cab.get(), "C"), "x", 1);

  // NULL puts remove the key.
  ASCabPutText(cab.get(), "T", nullptr);
  // "C" holds a cabinet at this point, yet a NULL string removes it: a NULL put drops the key
  // whatever type it held.
  ASCabPutString(cab.get(), "C", nullptr);
  EXPECT_FALSE(ASCabKnown(cab.get(), "T"));
  EXPECT_FALSE(ASCabKnown(cab.get(), "C"));

  ASCabPutCab(cab.get(), "C", ASCabNew());
  // Detaching passes ownership to the caller, which is why the test destroys the result itself
  // below. The key is gone from the cabinet at once.
  ASCab detached = ASCabDetachCab(cab.get(), "C");
  ASSERT_NE(detached, nullptr);
  EXPECT_FALSE(ASCabKnown(cab.get(), "C"));
  EXPECT_EQ(ASCabDetachCab(cab.get(), "P"), nullptr);  // an integer: not detached
  EXPECT_TRUE(ASCabKnown(cab.get(), "P"));
  ASCabDestroy(detached);

  // The last recorded pointer before this is &c, so finding &a at the back after the reset proves
  // that destroying a cabinet runs the procedures of the entries it still holds.
  ASCabPutPointer(cab.get(), "Last", "T", &a, RecordDestroy);
  cab.reset();
  EXPECT_EQ(gDestroyed.back(), &a);
  // A cabinet put into itself would be its own owner, and a walk down it would not end, so the put
  // has to raise. The holder still owns the cabinet after the refusal.
  EXPECT_EQ(RaisedCode([] {
              ASCab self = ASCabNew();
              CabPtr holder(self);
              ASCabPutCab(self, "me", self);
            }),
            genErrBadParm);
}

TEST(Cabinet, DupIsDeepAndEqualComparesDeeply) {
  CabPtr cab = EveryType();
  CabPtr dup(ASCabDup(cab.get()));
  // EveryType holds a NaN, which is not equal to itself under ==, so the comparison has to treat
  // two NaN entries as equal for a duplicate to match its original.
  EXPECT_TRUE(ASCabEqual(cab.get(), dup.get()));
  EXPECT_NE(ASCabGetCab(cab.get(), "Sub"), ASCabGetCab(dup.get(), "Sub"));
  EXPECT_NE(ASCabGetText(cab.get(), "Text"), ASCabGetText(dup.get(), "Text"));
  ASCabPutInt(ASCabGetCab(dup.get(), "Sub"), "Inner", 8);
  EXPECT_FALSE(ASCabEqual(cab.get(), dup.get()));
  EXPECT_EQ(ASCabGetInt(ASCabGetCab(cab.get(), "Sub"), "Inner", 0), 7);
  // Puts the nested value back, so that the type of "IntMax" is the only difference left for the
  // next comparison to find.
  ASCabPutInt(ASCabGetCab(dup.get(), "Sub"), "Inner", 7);
  ASCabPutDouble(dup.get(), "IntMax", 2147483647.0);  // same number, other type
  EXPECT_FALSE(ASCabEqual(cab.get(), dup.get()));
}

// Keys come in byte order, with bytes taken as unsigned: "B" (42) before "a" (61), and the
// accented key, which starts with C3, last. Compared as signed characters it would come first.
TEST(Cabinet, EnumeratesInKeyOrderAndStops) {
  CabPtr cab(ASCabNew());
  for (const char* k : {"b", "B", "a", "\xC3\xA9", "a2"}) ASCabPutInt(cab.get(), k, 0);
  struct State {
    std::vector<std::string> seen;
    size_t stopAfter;
  } st{{}, 100};
  // The first call, for "B", already removes "b", so an enumeration must neither report that key
  // nor stumble over its removal. With stopAfter at 2 the first call returns 1 < 2, which goes on,
  // and the second 2 < 2, which stops; 100 is more than there are keys.
  auto proc = [](ASConstCab c, const char* key, ASCabValueType, void* data) -> ASBool {
    auto* s = static_cast<State*>(data);
    s->seen.push_back(key);
    ASCabRemove(const_cast<ASCab>(c), "b");  // changing the cabinet on the way is safe
    return s->seen.size() < s->stopAfter;
  };
  ASCabEnum(cab.get(), proc, &st);
  EXPECT_EQ(st.seen, (std::vector<std::string>{"B", "a", "a2", "\xC3\xA9"}));
  st = {{}, 2};
  ASCabEnum(cab.get(), proc, &st);
  EXPECT_EQ(st.seen.size(), 2u);
}

TEST(Cabinet, MungeActions) {
  // Returns a cabinet the caller must own, either by wrapping it in a CabPtr or by putting it into
  // another cabinet.
  auto make = [](std::initializer_list<std::pair<const char*, int>> kv) {
    ASCab c = ASCabNew();
    for (auto& [k, v] : kv) ASCabPutInt(c, k, v);
    return c;
  };
  // Each action runs on a=1, b=2, c=3 against a=1, b=20, d=4. Removal goes by key alone, except
  // for defaults, where the value must match too: a goes and b stays, as 2 is not 20. Copy
  // overwrites b and adds d, while copying only new entries adds d and leaves b at 2. No entry is
  // a pointer, so removing bad pointers changes nothing.
  struct Case {
    ASCabMungeAction action;
    std::vector<std::pair<std::string, int>> expected;
  } cases[] = {
      {kASMungeRemove, {{"c", 3}}},
      {kASMungeRemoveUnknown, {{"a", 1}, {"b", 2}}},
      {kASMungeRemoveDefaults, {{"b", 2}, {"c", 3}}},
      {kASMungeRemoveBadPointers, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {kASMungeCopy, {{"a", 1}, {"b", 20}, {"c", 3}, {"d", 4}}},
      {kASMungeCopyOnlyNew, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}},
  };
  // Both cabinets are made afresh for each action, since a munge changes its first argument in
  // place.
  for (const Case& c : cases) {
    CabPtr cab(make({{"a", 1}, {"b", 2}, {"c", 3}}));
    CabPtr keys(make({{"a", 1}, {"b", 20}, {"d", 4}}));
    ASCabMunge(cab.get(), keys.get(), c.action);
    std::vector<std::pair<std::string, int>> got;
    ASCabEnum(
        cab.get(),
        [](ASConstCab each, const char* key, ASCabValueType, void* data) -> ASBool {
          static_cast<decltype(got)*>(data)->emplace_back(key, ASCabGetInt(each, key, -1));
          return true;
        },
        &got);
    EXPECT_EQ(got, c.expected) << "action " << c.action;
  }
  // Defaults are removed inside sub-cabinets; one left empty goes.
  CabPtr cab(ASCabNew()), defaults(ASCabNew());
  // "Same" matches its default entirely, so it is emptied and then dropped. "Changed" loses x,
  // which equals the default, and keeps y, because 5 is not 2.
  ASCabPutCab(cab.get(), "Same", make({{"x", 1}}));
  ASCabPutCab(cab.get(), "Changed", make({{"x", 1}, {"y", 5}}));
  ASCabPutCab(defaults.get(), "Same", make({{"x", 1}}));
  ASCabPutCab(defaults.get(), "Changed", make({{"x", 1}, {"y", 2}}));
  ASCabMunge(cab.get(), defaults.get(), kASMungeRemoveDefaults);
  EXPECT_FALSE(ASCabKnown(cab.get(), "Same"));
  ASCab changed = ASCabGetCab(cab.get(), "Changed");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(ASCabNumEntries(changed), 1);
  EXPECT_EQ(ASCabGetInt(changed, "y", 0), 5);
}

TEST(Cabinet, CopyReplacesAndSurvivesSourceInsideDestination) {
  CabPtr dst(ASCabNew());
  ASCab inner = ASCabNew();
  // In key order "Inner" comes before "S". A copy that went straight through the source would
  // replace dst's "Inner", and so destroy the source, before it had read "S". After the copy,
  // inner must not be used again.
  ASCabPutCab(inner, "Inner", ASCabNew());
  ASCabPutString(inner, "S", HostStr("from inner"));
  ASCabPutCab(dst.get(), "Inner", inner);
  ASCabPutInt(dst.get(), "S", 1);
  // Copying a sub-cabinet over its parent replaces the very entry that holds it.
  ASCabCopy(inner, dst.get());
  EXPECT_STREQ(ASCabGetString(dst.get(), "S"), "from inner");
  EXPECT_EQ(ASCabNumEntries(ASCabGetCab(dst.get(), "Inner")), 0);
}

TEST(CabinetStream, EveryTypeRoundTripsExactly) {
  CabPtr cab = EveryType();
  // Written while "Ptr" is still in the cabinet, so this also shows that a pointer entry is left
  // out of the stream rather than making the write fail.
  std::string text = Write(cab.get());
  CabPtr back = Read(text);
  ASCabRemove(cab.get(), "Ptr");  // pointers are not written
  EXPECT_TRUE(ASCabEqual(cab.get(), back.get())) << text;
  for (const char* key : {"Tenth", "Denormal", "NegZero", "Inf", "Whole"}) {
    // The two defaults differ, so a key missing on both sides cannot pass. The bits are compared
    // because == takes -0.0 and 0.0 as equal. NaN is checked separately, without asking for the
    // same bits.
    double a = ASCabGetDouble(cab.get(), key, 1), b = ASCabGetDouble(back.get(), key, 2);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << key;
  }
  EXPECT_TRUE(std::isnan(ASCabGetDouble(back.get(), "NaN", 0)));
  EXPECT_EQ(Write(back.get()), text);  // stable bytes
}

// A sub-cabinet of a stream is built when first asked for: copies of one
// not yet built compare equal, a change to one copy is its own, and what
// is written is what was read.
TEST(CabinetStream, SubCabinetsBuiltLaterAreTheOnesRead) {
  CabPtr cab = EveryType();
  ASCabRemove(cab.get(), "Ptr");
  std::string text = Write(cab.get());
  CabPtr back = Read(text);
  // Duplicated before anything has asked back for "Sub", so the copy is taken of a level that is
  // still unread.
  CabPtr copy(ASCabDup(back.get()));
  EXPECT_TRUE(ASCabEqual(back.get(), copy.get()));
  // Asking the copy for "Sub" builds that level there, and the change must not show through in
  // back, whose "Sub" came from the same text.
  ASCabPutInt(ASCabGetCab(copy.get(), "Sub"), "Added", 1);
  EXPECT_FALSE(ASCabEqual(back.get(), copy.get()));
  EXPECT_EQ(ASCabGetInt(ASCabGetCab(back.get(), "Sub"), "Added", -1), -1);
  EXPECT_TRUE(ASCabEqual(cab.get(), back.get()));
  EXPECT_EQ(Write(back.get()), text);
  // With the addition gone, the copy's "Sub" is a built cabinet, no longer the text it was read
  // from, and it must still write the very same bytes.
  ASCabRemove(ASCabGetCab(copy.get(), "Sub"), "Added");
  EXPECT_EQ(Write(copy.get()), text);
}

// A large settings file of every type, nested several levels (the shape a
// remembered job of many files has), reads back as it was written: the
// level built at once and each level below, built when asked for after
// the reader checked it, hold the very entries, and write the same bytes.
TEST(CabinetStream, ALargeVariedFileReadsBackThroughEveryLevel) {
  // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same cabinet on every
  // run, so a failure can be repeated. Adding or moving a call to next changes everything
  // generated after it.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char* texts[] = {"",
                         "plain",
                         "quote \" and \\ back",
                         "tab\tline\nfeed\r",
                         "\x01\x1F control",
                         "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
                         "/* not a comment */ // nor this"};
  const double doubles[] = {0.1, -0.0, 1e308, -1e-308, 4.9e-324, 123456789.125, 1e21, 3.0};
  // A std::function rather than auto, because the lambda calls itself for sub-cabinets and
  // captures its own name by reference.
  std::function<void(ASCab, int)> fill = [&](ASCab cab, int depth) {
    const int entries = depth == 0 ? 200 : 25;
    for (int i = 0; i < entries; ++i) {
      // The number after "#" keeps keys unique within a level although only seven prefixes exist.
      // The prefixes put quotes, control characters and comment marks into keys as well as values.
      const std::string key = std::string(texts[next() % 7]) + "#" + std::to_string(i);
      const char* k = key.c_str();
      // Above depth 3 there are eleven outcomes and the last one nests. At depth 3 there are ten,
      // so the default branch is out of reach there and the recursion ends.
      switch (next() % (depth < 3 ? 11 : 10)) {
        case 0: ASCabPutBool(cab, k, next() % 2); break;
        case 1: ASCabPutInt(cab, k, static_cast<ASInt32>(next())); break;
        case 2: ASCabPutDouble(cab, k, doubles[next() % 8]); break;
        case 3: ASCabPutDouble(cab, k, next() % 2 ? std::numeric_limits<double>::infinity() : std::nan("")); break;
        case 4: ASCabPutAtom(cab, k, next() % 2 ? ASAtomFromString(texts[next() % 7]) : ASAtomNull); break;
        case 5: ASCabPutString(cab, k, HostStr(texts[next() % 7])); break;
        case 6: ASCabPutString(cab, k, HostStr("\xFF\xFE latin")); break;
        case 7: ASCabPutText(cab, k, ASTextFromEncoded(texts[next() % 7], 0)); break;
        case 8: {
          // Covers the whole range D800 to DFFF, high and low surrogates alike. With only an 'a'
          // before it and the terminator after it, the unit is never part of a pair.
          const char16_t lone[] = {u'a', static_cast<char16_t>(0xD800 + next() % 0x800), 0};
          ASCabPutText(cab, k, ASTextFromUnicode(lone, kUTF16HostEndian));
          break;
        }
        case 9: {
          std::string bytes;
          // The length is drawn once, from 0 to 39, so empty blobs occur too.
          for (uint32_t n = next() % 40; n > 0; --n) bytes.push_back(static_cast<char>(next()));
          ASCabPutBinary(cab, k, HostBlob(bytes), static_cast<ASTArraySize>(bytes.size()));
          break;
        }
        default: {
          ASCab sub = ASCabNew();
          fill(sub, depth + 1);
          ASCabPutCab(cab, k, sub);
        }
      }
    }
    // These two names contain no "#", so they cannot replace a generated entry. Every level,
    // however its draws fall, thus ends up with a null and an empty sub-cabinet.
    ASCabPutNull(cab, "null");
    ASCabPutCab(cab, "empty", ASCabNew());
  };
  CabPtr cab(ASCabNew());
  fill(cab.get(), 0);
  const std::string text = Write(cab.get());
  // Laid out, and its strings quoted, as the JSON library writes them.
  EXPECT_EQ(nlohmann::json::parse(text).dump(2) + "\n", text);
  CabPtr back = Read(text);
  ASSERT_TRUE(back);
  // The order of these three checks matters: the first write must come before anything asks for a
  // sub-cabinet, or the comparison would have built the levels and their unread form would no
  // longer be tested.
  EXPECT_EQ(Write(back.get()), text);              // the unread levels as their text
  EXPECT_TRUE(ASCabEqual(cab.get(), back.get()));  // every level built
  EXPECT_EQ(Write(back.get()), text);              // and written from what was built
}

// The levels below the one built at once are checked by a reader of their
// own: whatever entry it meets, it accepts and refuses what the reader of
// the built level does, and what it accepts reads as that reader's.
TEST(CabinetStream, UnreadLevelsAreCheckedAsTheBuiltOne) {
  // Each body stands as the value of one entry, and some are broken on purpose. No outcome is
  // listed, since only agreement between levels counts. Several doubles catch a check that looks
  // at the exponent alone: 0.1e310 is 1e309 and too large, while 0.000001e314 is 1e308 and fits.
  // The two 17-digit numbers lie on either side of the point where rounding gives infinity.
  const char* bodies[] = {
      "{\"int\": 2147483647}",
      "{\"int\": -2147483648}",
      "{\"int\": 2147483648}",
      "{\"int\": -2147483649}",
      "{\"int\": 99999999999}",
      "{\"int\": -0}",
      "{\"int\": 00}",
      "{\"int\": 01}",
      "{\"int\": 1.0}",
      "{\"int\": 1e2}",
      "{\"int\": -}",
      "{\"int\": 1.}",
      "{\"int\": .5}",
      "{\"int\": 1e}",
      "{\"int\": +1}",
      "{\"int\": \"1\"}",
      "{\"int\": 18446744073709551616}",
      "{\"double\": 1e308}",
      "{\"double\": 1e309}",
      "{\"double\": -1e309}",
      "{\"double\": 0.1e310}",
      "{\"double\": 10e307}",
      "{\"double\": 1.5E-400}",
      "{\"double\": 1e-99999999}",
      "{\"double\": 1e+99999999}",
      "{\"double\": 17976931348623157e292}",
      "{\"double\": 17976931348623159e292}",
      "{\"double\": 0.000001e314}",
      "{\"double\": 5}",
      "{\"double\": \"nan\"}",
      "{\"double\": \"-inf\"}",
      "{\"double\": \"NaN\"}",
      "{\"double\": true}",
      "{\"bool\": true}",
      "{\"bool\": false}",
      "{\"bool\": tru}",
      "{\"bool\": null}",
      "{\"null\": null}",
      "{\"null\": nul}",
      "{\"atom\": null}",
      "{\"atom\": \"a\\u00e9\"}",
      "{\"atom\": 1}",
      "{\"string\": \"a\\u0000\"}",
      "{\"text\": \"a\\u0000\"}",
      "{\"string\": \"\\ud800\"}",
      "{\"string\": \"\\ud83d\\ude00\"}",
      "{\"string\": \"\xC3\"}",
      "{\"text\": \"\xF4\x90\x80\x80\"}",
      "{\"text\": \"tab\there\"}",
      "{\"string\": \"\\x\"}",
      "{\"stringHex\": \"ff00\"}",
      "{\"stringHex\": \"ff\"}",
      "{\"textHex\": \"00e9\"}",
      "{\"textHex\": \"e9\"}",
      "{\"binary\": \"aGk=\"}",
      "{\"binary\": \"a\"}",
      "{\"\\u0069nt\": 3}",
      "{\"in\\t\": 3}",
      "{\"int\": 1, \"int\": 2}",
      "{\"int\": 1, \"bool\": true}",
      "{}",
      "{\"int\": 1,}",
      "{\"integer\": 1}",
      "{\"int\" 1}",
      "{\"int\": [1]}",
      "{\"cab\": {}}",
      "{\"cab\": []}",
      "{\"cab\": {\"a\": {\"int\": 1}, \"b\": {\"cab\": {\"c\": {\"text\": \"d\"}}}}}",
      "{\"cab\": {\"a\": 1}}",
      "{\"cab\": {\"a\": {\"int\": 1},}}",
      "{\"cab\": {\"a\\u0000\": {\"int\": 1}}}",
      "{\"cab\": {\"a\": {}}}",
      "{\"cab\": {,}}",
      "{\"cab\": {\"a\": {\"int\": 1}} }",
      "{\"cab\": 1}",
      "{\"cab\": null}",
      "{ /* a */ \"int\" // b\n : /**/ 1 }",
      "{\"int\": 1 /* open",
      "{\"int\": 1 / 2}",
      "{\n\t\r \"int\":\n 1\n}",
      "{\"int\": 1}}",
      "{\"int\": 1",
      "[\"int\", 1]",
      "1",
      "\"int\"",
  };
  // Leaves the outer object open after "entries": every text built on it has to supply the
  // entries' value and one more closing brace.
  const std::string sig = "{\"FolinarCabinet\": 1, \"entries\": ";
  for (const char* body : bodies) {
    // The entry in the level built at once, one level down and two.
    const std::string built = sig + "{\"k\": " + body + "}}";
    // Each level down wraps the entry in two more objects, the entry "s" and its "cab", and so
    // ends with two more braces than the text before it.
    const std::string below = sig + "{\"s\": {\"cab\": {\"k\": " + body + "}}}}";
    const std::string further = sig + "{\"s\": {\"cab\": {\"t\": {\"cab\": {\"k\": " + body + "}}}}}}";
    CabPtr a, b, c;
    const ASErrorCode codeA = RaisedCode([&] { a = Read(built); });
    EXPECT_EQ(RaisedCode([&] { b = Read(below); }), codeA) << body;
    EXPECT_EQ(RaisedCode([&] { c = Read(further); }), codeA) << body;
    // Where the built level refuses the body, equal codes are all there is to compare. Otherwise
    // the nested entries are fetched, which builds them, and compared by value.
    if (codeA != 0 || !b || !c) continue;
    ASConstCab inB = ASCabGetCab(b.get(), "s");
    ASConstCab inC = ASCabGetCab(ASCabGetCab(c.get(), "s"), "t");
    ASSERT_TRUE(inB && inC) << body;
    CabPtr justB(ASCabNew()), justC(ASCabNew());
    // Copying the nested level into a fresh cabinet puts "k" at the top, as it is in a, so the
    // comparison is of that entry alone without the levels around it.
    ASCabCopy(inB, justB.get());
    ASCabCopy(inC, justC.get());
    EXPECT_TRUE(ASCabEqual(a.get(), justB.get())) << body;
    EXPECT_TRUE(ASCabEqual(a.get(), justC.get())) << body;
  }
}

TEST(CabinetStream, WritesTheDocumentedShape) {
  CabPtr cab(ASCabNew());
  // The keys are put in as b, a, c, d and expected in key order. The four bytes of "hi!?" are 68
  // 69 21 3F, which is "aGkhPw==" in base64, and the lone byte FF, not being UTF-8, goes out as
  // hex.
  ASCabPutInt(cab.get(), "b", 5);
  ASCab sub = ASCabNew();
  ASCabPutBool(sub, "on", true);
  ASCabPutCab(cab.get(), "a", sub);
  ASCabPutBinary(cab.get(), "c", HostBlob("hi!?"), 4);
  ASCabPutString(cab.get(), "d", HostStr("\xFF"));
  EXPECT_EQ(Write(cab.get()),
            "{\n"
            "  \"FolinarCabinet\": 1,\n"
            "  \"entries\": {\n"
            "    \"a\": {\n"
            "      \"cab\": {\n"
            "        \"on\": {\n"
            "          \"bool\": true\n"
            "        }\n"
            "      }\n"
            "    },\n"
            "    \"b\": {\n"
            "      \"int\": 5\n"
            "    },\n"
            "    \"c\": {\n"
            "      \"binary\": \"aGkhPw==\"\n"
            "    },\n"
            "    \"d\": {\n"
            "      \"stringHex\": \"ff\"\n"
            "    }\n"
            "  }\n"
            "}\n");
}

TEST(CabinetStream, HandWrittenFilesAreReadWhereAPersonWouldExpect) {
  // In the raw literal the \n inside "Blob" is a JSON escape, so the base64 holds a newline and
  // two spaces and lacks its padding; both are accepted. "4A4b" mixes digit cases and gives the
  // bytes 4A and 4B, "JK".
  CabPtr cab = Read(R"(// settings for the command mode
{
  "FolinarCabinet": 1,
  "comment": "members other than entries are ignored",
  "entries": {
    "Ratio": { "double": 10 },  /* a whole number is fine for a double */
    "Name": { "text": "Rapport \u00e9t\u00e9" },
    "Blob": { "binary": "aGkh\n  Pw" },
    "Hex": { "stringHex": "4A4b" }
  }
})");
  EXPECT_EQ(ASCabGetDouble(cab.get(), "Ratio", 0), 10.0);
  EXPECT_EQ(ASCabGetType(cab.get(), "Ratio"), kASValueDouble);
  EXPECT_STREQ(ASTextGetEncoded(ASCabGetText(cab.get(), "Name"), 0), "Rapport \xC3\xA9t\xC3\xA9");
  ASTArraySize n = 0;
  const void* blob = ASCabGetBinary(cab.get(), "Blob", &n);
  EXPECT_EQ(std::string(static_cast<const char*>(blob), size_t(n)), "hi!?");
  EXPECT_STREQ(ASCabGetString(cab.get(), "Hex"), "JK");
  // A signature without "entries" is a valid, empty cabinet. The temporary from Read lives until
  // the end of the full expression, so the pointer is still good during the count.
  EXPECT_EQ(ASCabNumEntries(Read("{\"FolinarCabinet\": 1}").get()), 0);
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// The count includes the top cabinet: Nested(1) has empty entries, and Nested(2) holds one empty
// sub-cabinet under "k". Each further level opens two braces, closed again by the second loop.
std::string Nested(int levels) {
  std::string s = "{\"FolinarCabinet\": 1, \"entries\": ";
  for (int i = 1; i < levels; ++i) s += "{\"k\": {\"cab\": ";
  s += "{}";
  for (int i = 1; i < levels; ++i) s += "}}";
  return s + "}";
}

TEST(CabinetStream, AnythingElseIsNoCabinet) {
  const std::string sig = "{\"FolinarCabinet\": 1, \"entries\": ";
  // Each text has to be refused with the same code, fileErrBadFile. The name is there only to
  // identify the case in a failure message.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "Key=Value\n"},
      {"truncated", sig + "{\"a\": {\"int\": 5}"},
      {"array", "[1, 2]"},
      {"no signature", "{\"entries\": {}}"},
      {"other version", "{\"FolinarCabinet\": 2, \"entries\": {}}"},
      {"signature as text", "{\"FolinarCabinet\": \"1\", \"entries\": {}}"},
      {"entries not an object", sig + "[]}"},
      {"bare value", sig + "{\"a\": 5}}"},
      {"two types", sig + "{\"a\": {\"int\": 5, \"bool\": true}}}"},
      {"no type", sig + "{\"a\": {}}}"},
      {"unknown type", sig + "{\"a\": {\"integer\": 5}}}"},
      {"int written as a double", sig + "{\"a\": {\"int\": 5.0}}}"},
      {"int out of range", sig + "{\"a\": {\"int\": 2147483648}}}"},
      {"int below range", sig + "{\"a\": {\"int\": -2147483649}}}"},
      {"bool as text", sig + "{\"a\": {\"bool\": \"true\"}}}"},
      {"double as other text", sig + "{\"a\": {\"double\": \"ten\"}}}"},
      {"null with a value", sig + "{\"a\": {\"null\": 0}}}"},
      {"string with NUL", sig + "{\"a\": {\"string\": \"a\\u0000b\"}}}"},
      {"odd hex", sig + "{\"a\": {\"stringHex\": \"abc\"}}}"},
      {"bad hex digit", sig + "{\"a\": {\"stringHex\": \"zz\"}}}"},
      {"bad base64", sig + "{\"a\": {\"binary\": \"ab$d\"}}}"},
      {"base64 after padding", sig + "{\"a\": {\"binary\": \"aA==aA==\"}}}"},
      {"sub-cabinet not an object", sig + "{\"a\": {\"cab\": 3}}}"},
      // Sub-cabinets are built when first asked for, but checked when read.
      {"bad entry in a sub-cabinet", sig + "{\"a\": {\"cab\": {\"b\": {\"int\": \"x\"}}}}}"},
      {"bare value in a sub-sub-cabinet", sig + "{\"a\": {\"cab\": {\"b\": {\"cab\": {\"c\": 5}}}}}}"},
      {"two types in a sub-cabinet", sig + "{\"a\": {\"cab\": {\"b\": {\"int\": 5, \"bool\": true}}}}}"},
      {"entries as an array", sig + "[{\"a\": {\"int\": 5}}]}"},
      {"too deep", Nested(65)},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedCode([&] { Read(c.text); }), fileErrBadFile) << c.name;
  // 64 levels are the most the reader takes, counted with the top one, and Nested(65) above is the
  // first it refuses. RefusesToWriteWhatCouldNotBeReadBack holds the writer to the same limit.
  EXPECT_EQ(RaisedCode([] { Read(Nested(64)); }), 0);
}

// A member the reader does not know is passed over whatever its shape,
// and its nesting costs the reader next to nothing: read in a child
// process whose address space may grow by a few times the text only, a
// deeply nested one reads. (The sanitizers reserve terabytes of address
// space, so there the limit cannot be set.)
TEST(CabinetStream, SkippedNestingStaysWithinAFewTimesTheText) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "address space is reserved by the sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  GTEST_SKIP() << "address space is reserved by the sanitizer";
#endif
#endif
  // 8,388,608 opening brackets and as many closing ones make a text of about 16 MiB.
  constexpr size_t kDepth = 8u << 20;
  const std::string text = "{\"x\": " + std::string(kDepth, '[') + std::string(kDepth, ']') +
                           ", \"FolinarCabinet\": 1, \"entries\": {\"a\": {\"int\": 5}}}";
  long pageSize = sysconf(_SC_PAGESIZE);
  size_t pages = 0;
  // The first field of statm is the size of the address space in pages, which is what RLIMIT_AS
  // limits. It is read after the text is built, so the text is already counted in it.
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0u);
  // Growth of four times the text plus 16 MiB comes to about 80 MiB, or some 10 bytes for each of
  // the 8 Mi levels. A reader that kept a node or a stack frame for each open bracket would not
  // fit.
  const rlim_t limit = pages * static_cast<size_t>(pageSize) + 4 * text.size() + (16u << 20);
  // The limit is set in a child because it would otherwise hold for all later tests in this
  // process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit cap{limit, limit};
    // The child leaves by _exit on every path, so it neither goes on with the remaining tests nor
    // flushes output buffers it inherited from the parent.
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    try {
      CabPtr cab;
      const ASErrorCode code = RaisedCode([&] { cab = Read(text); });
      _exit(code == 0 && cab && ASCabGetInt(cab.get(), "a", 0) == 5 ? 0 : 1);
    } catch (...) {
      _exit(2);  // out of memory
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that ran out of stack would end by a signal and have no exit status, so this has to be
  // settled before the status is read.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not read, 2: out of memory, 3: no limit set";
}

// The text is JSON as RFC 8259 has it, with comments, read to its end (or
// to a zero byte after the document); each case reads or is refused as a
// whole, and what reads gives the value said.
TEST(CabinetStream, TheTextIsStrictJsonWithComments) {
  const std::string sig = "{\"FolinarCabinet\": 1, \"entries\": ";
  // The value is inserted as raw JSON, so a string must bring its own quotes. That lets a case
  // pass malformed tokens as well.
  auto one = [&](const std::string& type, const std::string& value) {
    return sig + "{\"a\": {\"" + type + "\": " + value + "}}}";
  };
  // The default of -1 is not a value any case expects, so a missing entry or one of another type
  // cannot pass.
  auto intIs = [](int want) { return [want](ASConstCab c) { return ASCabGetInt(c, "a", -1) == want; }; };
  auto textIs = [](const char* want) {
    return [want](ASConstCab c) {
      ASText t = ASCabGetText(c, "a");
      return t && std::strcmp(ASTextGetEncoded(t, 0), want) == 0;
    };
  };
  // Checks the type first, since an int entry would also read as a double, and then the bits,
  // since -0.0 == 0.0 would hide a lost sign.
  auto doubleBits = [](double want) {
    return [want](ASConstCab c) {
      double got = ASCabGetDouble(c, "a", 42);
      return ASCabGetType(c, "a") == kASValueDouble && std::memcmp(&got, &want, sizeof got) == 0;
    };
  };
  // For cases where being accepted at all is the point. The entries are not looked at.
  auto anything = [](ASConstCab) { return true; };
  // Texts with a zero byte are built with an explicit length, as a std::string made from a literal
  // alone would stop at that byte: 16 covers the zero and " trailing words". The substr(1) calls
  // drop the opening brace of a complete document, so that another member can be put in front of
  // the signature. Where a type, a key or "entries" is repeated, the later one counts.
  struct Case {
    const char* name;
    std::string text;
    std::function<bool(ASConstCab)> reads;  // empty: refused
  } cases[] = {
      {"byte order mark", "\xEF\xBB\xBF" + one("int", "5"), intIs(5)},
      {"broken byte order mark", "\xEF\xBB" + one("int", "5"), {}},
      {"comments between all tokens",
       "/*a*/{/*b*/\"FolinarCabinet\"/*c*/:/*d*/1/*e*/,\"entries\"://x\n{\"a\"://y\r{\"int\"/**/:/***/7}}}/* end **/",
       intIs(7)},
      {"line comment at the very end", one("int", "5") + "// no newline", intIs(5)},
      {"open block comment", one("int", "5") + "/* never closed", {}},
      {"lone slash", one("int", "5") + "/", {}},
      {"zero byte after the document", one("int", "5") + std::string("\0 trailing words", 16), intIs(5)},
      {"zero byte for a value", sig + std::string("{\"a\": {\"int\": \0}}}", 18), {}},
      {"words after the document", one("int", "5") + " x", {}},
      {"trailing comma", sig + "{\"a\": {\"int\": 5},}}", {}},
      {"form feed is no space", "\f" + one("int", "5"), {}},
      {"names in escapes", "{\"Folinar\\u0043abinet\": 1, \"\\u0065ntries\": {\"a\": {\"\\u0069nt\": 9}}}", intIs(9)},
      {"escaped zero in a name", sig + "{\"a\\u0000b\": {\"int\": 5}}}", {}},
      {"escaped zero in a skipped name", "{\"x\\u0000\": 1, " + one("int", "5").substr(1), intIs(5)},
      {"paired surrogates", one("text", "\"\\ud83d\\ude00\""), textIs("\xF0\x9F\x98\x80")},
      {"lone high surrogate", one("text", "\"\\ud83d x\""), {}},
      {"lone low surrogate", one("text", "\"\\ude00\""), {}},
      {"all escapes", one("text", R"("\"\\\/\b\f\n\r\t\u00e9")"), textIs("\"\\/\b\f\n\r\t\xC3\xA9")},
      {"unknown escape", one("text", R"("\x41")"), {}},
      {"four-byte UTF-8", one("text", "\"\xF0\x9F\x98\x80\""), textIs("\xF0\x9F\x98\x80")},
      {"overlong UTF-8", one("text", "\"\xC0\x80\""), {}},
      {"surrogate in UTF-8", one("text", "\"\xED\xA0\x80\""), {}},
      {"past U+10FFFF", one("text", "\"\xF4\x90\x80\x80\""), {}},
      {"cut UTF-8", one("text", "\"\xE2\x82\""), {}},
      {"raw tab in a string", one("text", "\"a\tb\""), {}},
      {"delete in a string", one("text", "\"a\x7F\""), textIs("a\x7F")},
      {"negative zero int", one("int", "-0"), intIs(0)},
      {"int limits", sig + "{\"a\": {\"int\": -2147483648}, \"b\": {\"int\": 2147483647}}}",
       [](ASConstCab c) { return ASCabGetInt(c, "a", 0) == INT32_MIN && ASCabGetInt(c, "b", 0) == INT32_MAX; }},
      {"int with exponent", one("int", "1e2"), {}},
      {"int far out of range", one("int", "-99999999999999999999999"), {}},
      {"leading zero", one("int", "01"), {}},
      {"point without digits", one("double", "1."), {}},
      {"fraction without integer", one("double", ".5"), {}},
      {"exponent without digits", one("double", "1e"), {}},
      {"minus alone", one("double", "-"), {}},
      {"double with exponent", one("double", "1E+2"), doubleBits(100.0)},
      {"double written as an integer", one("double", "12"), doubleBits(12.0)},
      {"double as -0 reads as an integer's zero", one("double", "-0"), doubleBits(0.0)},
      {"double -0.0", one("double", "-0.0"), doubleBits(-0.0)},
      // No number may stand for an infinity, even where nothing reads it.
      {"double beyond range", one("double", "1e400"), {}},
      {"integer beyond any double", "{\"x\": 1" + std::string(400, '0') + ", " + one("int", "5").substr(1), {}},
      {"double below range", one("double", "1e-400"), doubleBits(0.0)},
      {"double of a huge integer", one("double", "123456789012345678901234567890"),
       doubleBits(123456789012345678901234567890.0)},
      {"double as nan text", one("double", "\"nan\""),
       [](ASConstCab c) { return std::isnan(ASCabGetDouble(c, "a", 0)); }},
      {"cut literal", one("bool", "tru"), {}},
      {"literal with more letters", one("bool", "truely"), {}},
      {"null atom", one("atom", "null"), [](ASConstCab c) { return ASCabGetType(c, "a") == kASValueAtom; }},
      {"atom as a number", one("atom", "1"), {}},
      {"hex in escapes", one("stringHex", "\"\\u0034\\u0061\""),
       [](ASConstCab c) { return ASCabGetString(c, "a") && std::strcmp(ASCabGetString(c, "a"), "J") == 0; }},
      {"hex of a zero byte", one("stringHex", "\"4a00\""), {}},
      {"text hex of odd units", one("textHex", "\"004a00\""), {}},
      {"text hex with a zero unit", one("textHex", "\"0000004a\""), anything},
      {"padding alone", one("binary", "\"=\""), anything},
      {"the same type twice", sig + "{\"a\": {\"int\": 5, \"int\": 6}}}", intIs(6)},
      {"the same key twice", sig + "{\"a\": {\"int\": 5}, \"a\": {\"int\": 6}}}", intIs(6)},
      {"entries twice", sig + "{\"b\": {\"int\": 1}}, \"entries\": {\"a\": {\"int\": 2}}}",
       [](ASConstCab c) { return ASCabNumEntries(c) == 1 && ASCabGetInt(c, "a", 0) == 2; }},
      {"signature said again as an object", "{\"FolinarCabinet\": 1, \"FolinarCabinet\": {}, \"entries\": {}}",
       anything},
      {"signature said again otherwise", "{\"FolinarCabinet\": 1, \"FolinarCabinet\": 2, \"entries\": {}}", {}},
      {"signature as a double", "{\"FolinarCabinet\": 1.0, \"entries\": {}}", {}},
      {"other members of any shape", "{\"x\": [1, {\"y\": [true, null, \"z\"]}, []], \"FolinarCabinet\": 1}", anything},
      {"deep other member",
       "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"FolinarCabinet\": 1}", anything},
      {"deep other member of objects and arrays",
       "{\"x\": " + Repeat("[{\"k\": ", 50000) + "0" + Repeat("}]", 50000) + ", \"FolinarCabinet\": 1}", anything},
      {"deep other member closed by the wrong brackets",
       "{\"x\": " + Repeat("[{\"k\": ", 50000) + "0" + Repeat("]}", 50000) + ", \"FolinarCabinet\": 1}",
       {}},
      {"cab as an array", one("cab", "[]"), {}},
      {"unknown type holding an object", one("list", "{}"), {}},
      {"sub-cabinet read later",
       sig + "{\"a\": {\"cab\": {/* kept */ \"b\": {\"cab\": {\"c\": {\"text\": \"\\u00e9\"}}}}}}}",
       [](ASConstCab c) {
         // Each ASCabGetCab call builds the level it returns, so the text is reached through two
         // levels that were only checked when the document was read.
         ASConstCab b = ASCabGetCab(ASCabGetCab(c, "a"), "b");
         ASText t = b ? ASCabGetText(b, "c") : nullptr;
         return t && std::strcmp(ASTextGetEncoded(t, 0), "\xC3\xA9") == 0;
       }},
  };
  for (const Case& c : cases) {
    CabPtr cab;
    ASErrorCode code = RaisedCode([&] { cab = Read(c.text); });
    // A case without a predicate must be refused with exactly fileErrBadFile; any other error code
    // fails it as well.
    if (!c.reads) {
      EXPECT_EQ(code, fileErrBadFile) << c.name;
      continue;
    }
    ASSERT_EQ(code, 0) << c.name;
    EXPECT_TRUE(c.reads(cab.get())) << c.name;
  }
}

// The reader passes runs of spaces and of plain characters several bytes
// at a time: a character that ends a run (a quote, a backslash, a control
// character, a byte of a longer UTF-8 sequence) is met wherever it stands,
// and a run of any length ends where it ends, in built and in unread
// levels alike.
TEST(CabinetStream, EveryCharacterIsMetWhereverItStands) {
  const std::string sig = "{\"FolinarCabinet\": 1, \"entries\": ";
  // The refused stops are marked by an empty value, which no accepted stop has, since each of
  // those reads as at least one byte.
  struct Stop {
    const char* name;
    std::string raw;    // as the file holds it
    std::string value;  // as the text reads (UTF-8); empty: refused
  } stops[] = {
      {"escaped quote", "\\\"", "\""},
      {"escaped backslash", "\\\\", "\\"},
      {"escaped newline", "\\n", "\n"},
      {"two-byte UTF-8", "\xC3\xA9", "\xC3\xA9"},
      {"raw tab", "\t", ""},
      {"raw zero byte", std::string(1, '\0'), ""},
      {"raw unit separator", "\x1F", ""},
      {"lone continuation byte", "\x80", ""},
  };
  for (const Stop& stop : stops) {
    // With 0 to 17 plain bytes before it, the stop falls on every position within a group of
    // eight, and after one or two full groups. The runs of spaces likewise lie around 8 and go
    // past 16.
    for (size_t before = 0; before < 18; ++before) {
      for (size_t spaces : {0u, 1u, 7u, 8u, 9u, 17u}) {
        const std::string lead(before, 'x'), pad(spaces, ' ');
        // With one byte before, one space and the escaped quote, this gives "a": {"text": "x\"yz"
        // }, which reads as x"yz. The letters after the stop show that the reader picks the run up
        // again behind it.
        const std::string entry = "\"a\":" + pad + "{\"text\":" + pad + "\"" + lead + stop.raw + "yz\"" + pad + "}";
        const std::string text =
            sig + "{" + pad + entry + ", \"s\": {\"cab\": {" + entry + "}}" + pad + "}" + pad + "}";
        const std::string where = std::string(stop.name) + " after " + std::to_string(before) + " bytes, " +
                                  std::to_string(spaces) + " spaces";
        CabPtr cab;
        ASErrorCode code = RaisedCode([&] { cab = Read(text); });
        if (stop.value.empty()) {
          EXPECT_EQ(code, fileErrBadFile) << where;
          continue;
        }
        ASSERT_EQ(code, 0) << where;
        const std::string want = lead + stop.value + "yz";
        // The same entry stands at both levels: the first was built by Read, and the second is
        // built by this call from text that was only checked before.
        const ASConstCab levels[] = {cab.get(), ASCabGetCab(cab.get(), "s")};
        for (ASConstCab at : levels) {
          ASText t = at ? ASCabGetText(at, "a") : nullptr;
          ASSERT_TRUE(t) << where;
          EXPECT_EQ(std::string(ASTextGetEncoded(t, 0)), want) << where;
        }
      }
    }
  }
  // An escaped zero, which no C string holds, in a level not yet built:
  // refused in a name or a string, read in a text, and a later string is
  // not taken for one that holds it.
  const std::string nested = sig + "{\"s\": {\"cab\": {";
  // nested leaves four objects open, so each text closes its own last entry and then those four.
  // The level "s" is never asked for here: the outcome comes from the check made while reading.
  struct Zero {
    const char* name;
    std::string text;
    bool reads;
  } zeros[] = {
      {"name", nested + "\"a\\u0000\": {\"int\": 1}}}}}", false},
      {"string", nested + "\"a\": {\"string\": \"x\\u0000\"}}}}}", false},
      {"text", nested + "\"a\": {\"text\": \"x\\u0000\"}}}}}", true},
      {"string after a text", nested + "\"a\": {\"text\": \"\\u0000\"}, \"b\": {\"string\": \"y\"}}}}}", true},
  };
  for (const Zero& z : zeros) {
    ASErrorCode code = RaisedCode([&] { Read(z.text); });
    EXPECT_EQ(code, z.reads ? 0 : fileErrBadFile) << z.name;
  }
}

// Each level of a stream is built only when asked for, down to the
// deepest a stream may hold: every level keeps its own entries (a value
// and a sibling beside the way down), and what is written is what was read.
TEST(CabinetStream, EveryLevelIsBuiltWhenAskedWithItsOwnEntries) {
  CabPtr cab(ASCabNew());
  ASCab at = cab.get();
  // Adds 63 cabinets below the top, which makes 64 levels, the most a stream may hold. The sibling
  // put in on the last pass lies at the 64th level too.
  for (int depth = 1; depth < 64; ++depth) {
    ASCabPutInt(at, "Depth", depth);
    ASCab sibling = ASCabNew();
    ASCabPutInt(sibling, "Of", depth);
    ASCabPutCab(at, "Sibling", sibling);
    ASCab down = ASCabNew();
    ASCabPutCab(at, "Down", down);
    at = down;
  }
  ASCabPutBool(at, "Deepest", true);
  std::string text = Write(cab.get());
  CabPtr back = Read(text);
  // Duplicated before the walk builds any level of back, so the comparison further down sets a
  // fully built cabinet against a copy whose levels nobody has asked for.
  CabPtr copy(ASCabDup(back.get()));
  ASConstCab walk = back.get();
  for (int depth = 1; depth < 64; ++depth) {
    ASSERT_TRUE(walk) << depth;
    EXPECT_EQ(ASCabGetInt(walk, "Depth", 0), depth);
    EXPECT_EQ(ASCabGetInt(ASCabGetCab(walk, "Sibling"), "Of", 0), depth);
    walk = ASCabGetCab(walk, "Down");
  }
  ASSERT_TRUE(walk);
  EXPECT_TRUE(ASCabGetBool(walk, "Deepest", false));
  EXPECT_TRUE(ASCabEqual(back.get(), copy.get()));
  EXPECT_TRUE(ASCabEqual(cab.get(), back.get()));
  EXPECT_EQ(Write(back.get()), text);
  EXPECT_EQ(Write(copy.get()), text);
}

// A cabinet built in memory compared with one read but not yet built: by
// text when a write would give the very text read, by value otherwise,
// with the same answers as two built ones.
TEST(CabinetStream, BuiltAndUnreadCompareAsValues) {
  // A job of one document, and one of thousands whose text is compared in
  // many pieces: the changes stand before, among and after them.
  int documents = 1;
  // Captures documents by reference, so the same lambda builds one document or 3000, depending on
  // the value at the time of the call. middle follows it too: "Doc0" for 1 and "Doc1500" for 3000.
  auto job = [&documents] {
    CabPtr cab(ASCabNew());
    for (int i = 0; i < documents; ++i) {
      ASCab entry = ASCabNew();
      ASCabPutText(entry, "InputDocument", ASTextFromEncoded(("/in/" + std::to_string(i) + ".pdf").c_str(), 0));
      ASCabPutDouble(entry, "Zero", 0.0);
      ASCabPutCab(entry, "Inner", ASCabNew());
      ASCabPutCab(cab.get(), ("Doc" + std::to_string(i)).c_str(), entry);
    }
    // Either 1 or 3000, so the case that sets it to 2 is a real change for both sizes. The key
    // sorts after every "Doc" key and so stands last, while the added "A" stands first.
    ASCabPutInt(cab.get(), "NumItems", documents);
    return cab;
  };
  auto middle = [&documents](ASCab c) { return ASCabGetCab(c, ("Doc" + std::to_string(documents / 2)).c_str()); };
  // Each change is made to one side only. Equality goes by value here: -0.0 equals 0.0 although it
  // is written differently, whereas replacing a double by a bool under the same key makes the
  // cabinets differ.
  struct Case {
    const char* name;
    std::function<void(ASCab)> change;  // made to the built one
    bool equal;
  } cases[] = {
      {"same", [](ASCab) {}, true},
      {"a value changed", [](ASCab c) { ASCabPutInt(c, "NumItems", 2); }, false},
      {"a deeper value changed", [](ASCab c) { ASCabPutBool(ASCabGetCab(c, "Doc0"), "Zero", false); }, false},
      {"a value in the middle changed", [&](ASCab c) { ASCabPutDouble(middle(c), "Zero", 1.0); }, false},
      {"a key added", [](ASCab c) { ASCabPutNull(c, "Extra"); }, false},
      {"a key added first", [](ASCab c) { ASCabPutNull(c, "A"); }, false},
      {"a key removed", [](ASCab c) { ASCabRemove(c, "NumItems"); }, false},
      {"a key in the middle removed", [&](ASCab c) { ASCabRemove(middle(c), "Inner"); }, false},
      // Other text, equal values.
      {"negative zero", [](ASCab c) { ASCabPutDouble(ASCabGetCab(c, "Doc0"), "Zero", -0.0); }, true},
      {"negative zero in the middle", [&](ASCab c) { ASCabPutDouble(middle(c), "Zero", -0.0); }, true},
      // Never written, so no text can say it is there.
      {"a pointer added", [](ASCab c) { ASCabPutPointer(c, "Ptr", "Thing", &gDestroyed, nullptr); }, false},
  };
  for (int size : {1, 3000})
    for (const Case& c : cases) {
      // Must be set before job or any change runs, as job and middle both read it.
      documents = size;
      SCOPED_TRACE(size);
      CabPtr written(ASCabNew());
      // The job goes one level down because Read builds the top level at once. As the sub-cabinet
      // "Job" it stays unread until something asks for it.
      ASCabPutCab(written.get(), "Job", job().release());
      CabPtr back = Read(Write(written.get()));
      CabPtr built = job();
      c.change(built.get());
      // The unread sub-cabinet against a built one, both ways round.
      CabPtr other(ASCabDup(back.get()));
      // The put replaces the unread "Job" in the duplicate and takes over the built one, leaving
      // back's own untouched.
      ASCabPutCab(other.get(), "Job", built.release());
      EXPECT_EQ(ASCabEqual(back.get(), other.get()), c.equal) << c.name;
      EXPECT_EQ(ASCabEqual(other.get(), back.get()), c.equal) << c.name;
      // Built itself, with parts of it still unread (read from another text).
      CabPtr partly = Read(Write(written.get()));
      // Asking for "Job" builds that level only; the documents below it stay unread except for the
      // one a change reaches into. The comparison thus meets built and unread levels within one
      // cabinet.
      ASCab job2 = ASCabGetCab(partly.get(), "Job");
      c.change(job2);
      EXPECT_EQ(ASCabEqual(back.get(), partly.get()), c.equal) << c.name;
      EXPECT_EQ(ASCabEqual(partly.get(), back.get()), c.equal) << c.name;
    }
}

TEST(CabinetStream, RefusesToWriteWhatCouldNotBeReadBack) {
  CabPtr top(ASCabNew());
  ASCab at = top.get();
  // Puts 64 cabinets under the top one, 65 levels in all and one more than the reader takes. The
  // writer reports this as a bad parameter, not as a bad file.
  for (int level = 1; level < 65; ++level) {
    ASCab sub = ASCabNew();
    ASCabPutCab(at, "k", sub);
    at = sub;
  }
  EXPECT_EQ(RaisedCode([&] { Write(top.get()); }), genErrBadParm);
  // Dropping "k" from the second level destroys everything beneath it, including the cabinet at
  // points to, and leaves two levels. The same top cabinet can then be written, so the refused
  // write did it no harm.
  ASCabRemove(ASCabGetCab(top.get(), "k"), "k");
  EXPECT_EQ(RaisedCode([&] { Write(top.get()); }), 0);
}

}  // namespace
