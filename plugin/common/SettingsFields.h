// A settings record's stored fields described once, in a table of
// (key, member, kind, default), so that a key is written in one place and
// saving, loading and comparing all follow the same table:
//
//   const auto kFields = std::tuple{
//       BoolField("Linearize", &CSplitOutputSettings::Linearize, false),
//       TextField("Prefix", &CTextSearchExtractSettings::Prefix, u"Part"),
//       FixedField("PageRectLeft", [](auto& r) -> auto& { return r.PageRect.left; }, 0),
//   };
//   SaveFields(kFields, *this, cab);
//   LoadFields(kFields, *this, cab);
//   FirstDifferentField(kFields, *this, other);  // nullptr: the same
//
// A member is named by a pointer to member, or by a function from the
// record to the member for a member of a member. The default is what a
// missing key loads as; kinds without one (rectangles, lists, maps) follow
// the cabinet conventions of common/CabinetAccess.h. What a record does
// beyond its table (older keys it still reads, values it checks or clamps,
// lists of sub-records) stays in its own LoadFromCab and SaveToCab.
#pragma once
#include <functional>
#include <tuple>

#include "HostAPI.h"
#include "base/CString.h"
#include "common/CabinetAccess.h"
#include "mfc/Collections.h"

namespace settingsfield {

// Kinds of fields: how a member is put into a cabinet and read from it.

// bool, or an integer used as one (read as 0 or 1).
struct Bool {
  using Default = bool;
  template <typename M>
  static void Put(ASCab cab, const char* key, const M& value) {
    ASCabPutBool(cab, key, value != 0);
  }
  template <typename M>
  static void Get(ASConstCab cab, const char* key, M& value, bool def) {
    value = static_cast<M>(ASCabGetBool(cab, key, def) != 0);
  }
};

// Any integer type, kept as a 32-bit integer.
struct Int {
  using Default = ASInt32;
  template <typename M>
  static void Put(ASCab cab, const char* key, const M& value) {
    ASCabPutInt(cab, key, static_cast<ASInt32>(value));
  }
  template <typename M>
  static void Get(ASConstCab cab, const char* key, M& value, ASInt32 def) {
    value = static_cast<M>(ASCabGetInt(cab, key, def));
  }
};

struct Double {
  using Default = double;
  static void Put(ASCab cab, const char* key, double value) { ASCabPutDouble(cab, key, value); }
  static void Get(ASConstCab cab, const char* key, double& value, double def) { value = ASCabGetDouble(cab, key, def); }
};

// A fixed-point number kept as a double.
struct Fixed {
  using Default = double;
  static void Put(ASCab cab, const char* key, ASFixed value) { CabPutFixed(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, ASFixed& value, double def) { value = CabGetFixed(key, cab, def); }
};

// A wide text kept as text.
struct Text {
  using Default = const char16_t*;
  static void Put(ASCab cab, const char* key, const CStringW& value) { CabPutText(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, CStringW& value, const char16_t* def) {
    CabGetText(value, key, cab, def);
  }
};

// A narrow text kept as text.
struct NarrowText {
  using Default = const char*;
  static void Put(ASCab cab, const char* key, const CStringA& value) { CabPutTextA(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, CStringA& value, const char* def) {
    CabGetString(value, key, cab, def);
  }
};

// A narrow text kept as a host string (bytes); missing reads as empty.
struct HostString {
  struct Default {};
  static void Put(ASCab cab, const char* key, const CStringA& value) { CabPutHostString(cab, key, value); }
  static void Get(ASConstCab cab, const char* key, CStringA& value, Default) {
    const char* text = ASCabGetString(cab, key);
    value = text ? text : "";
  }
};

// A rectangle; a missing one leaves the member as it is.
struct Rect {
  struct Default {};
  static void Put(ASCab cab, const char* key, const ASFixedRect& value) { CabPutRect(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, ASFixedRect& value, Default) { CabGetRect(key, cab, value); }
  static bool Same(const ASFixedRect& a, const ASFixedRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

// Lists and maps read empty when missing.
struct TextList {
  struct Default {};
  static void Put(ASCab cab, const char* key, const CStringArrayW& value) { CabPutTextArray(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, CStringArrayW& value, Default) { CabGetTextArray(key, cab, value); }
  static bool Same(const CStringArrayW& a, const CStringArrayW& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
};

template <typename Map>
bool SameMaps(const Map& a, const Map& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (const auto* pair = a.PGetFirstAssoc(); pair; pair = a.PGetNextAssoc(pair)) {
    const auto* other = b.PLookup(pair->key);
    if (!other || other->value != pair->value) return false;
  }
  return true;
}

struct StringMap {
  struct Default {};
  static void Put(ASCab cab, const char* key, const CMapStringToString& value) { CabPutStringMap(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, CMapStringToString& value, Default) {
    CabGetStringMap(key, cab, value);
  }
  static bool Same(const CMapStringToString& a, const CMapStringToString& b) { return SameMaps(a, b); }
};

struct TextMap {
  struct Default {};
  static void Put(ASCab cab, const char* key, const CMapStringToStringW& value) { CabPutTextMap(key, cab, value); }
  static void Get(ASConstCab cab, const char* key, CMapStringToStringW& value, Default) {
    CabGetTextMap(key, cab, value);
  }
  static bool Same(const CMapStringToStringW& a, const CMapStringToStringW& b) { return SameMaps(a, b); }
};

// One row of a table.
template <typename Kind, typename Access>
struct Field {
  const char* key;
  Access access;
  typename Kind::Default def;

  template <typename Record>
  void Save(const Record& record, ASCab cab) const {
    Kind::Put(cab, key, std::invoke(access, record));
  }
  template <typename Record>
  void Load(Record& record, ASConstCab cab) const {
    Kind::Get(cab, key, std::invoke(access, record), def);
  }
  template <typename Record>
  bool Equal(const Record& a, const Record& b) const {
    const auto& x = std::invoke(access, a);
    const auto& y = std::invoke(access, b);
    if constexpr (requires { Kind::Same(x, y); }) return Kind::Same(x, y);
    else return x == y;
  }
};

}  // namespace settingsfield

namespace settingsfield {

// Makes the rows of one kind; a row without a default takes the kind's
// zero (false, 0, no text: an empty one).
template <typename Kind>
struct Maker {
  template <typename Access>
  constexpr auto operator()(const char* key, Access member, typename Kind::Default def = {}) const {
    return Field<Kind, Access>{key, member, def};
  }
};

}  // namespace settingsfield

inline constexpr settingsfield::Maker<settingsfield::Bool> BoolField{};
inline constexpr settingsfield::Maker<settingsfield::Int> IntField{};
inline constexpr settingsfield::Maker<settingsfield::Double> DoubleField{};
inline constexpr settingsfield::Maker<settingsfield::Fixed> FixedField{};
inline constexpr settingsfield::Maker<settingsfield::Text> TextField{};
inline constexpr settingsfield::Maker<settingsfield::NarrowText> NarrowTextField{};
inline constexpr settingsfield::Maker<settingsfield::HostString> HostStringField{};
inline constexpr settingsfield::Maker<settingsfield::Rect> RectField{};
inline constexpr settingsfield::Maker<settingsfield::TextList> TextListField{};
inline constexpr settingsfield::Maker<settingsfield::StringMap> StringMapField{};
inline constexpr settingsfield::Maker<settingsfield::TextMap> TextMapField{};

// Puts every field of the table into the cabinet.
template <typename Record, typename... Fields>
void SaveFields(const std::tuple<Fields...>& table, const Record& record, ASCab cab) {
  std::apply([&](const auto&... field) { (field.Save(record, cab), ...); }, table);
}

// Reads every field of the table; a missing key gives the field's default.
template <typename Record, typename... Fields>
void LoadFields(const std::tuple<Fields...>& table, Record& record, ASConstCab cab) {
  std::apply([&](const auto&... field) { (field.Load(record, cab), ...); }, table);
}

// The key of the first field of the table in which two records differ, or
// nullptr when they agree in all of them.
template <typename Record, typename... Fields>
const char* FirstDifferentField(const std::tuple<Fields...>& table, const Record& a, const Record& b) {
  const char* key = nullptr;
  std::apply([&](const auto&... field) { ((field.Equal(a, b) || (key = field.key, false)) && ...); }, table);
  return key;
}
