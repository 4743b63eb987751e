// Cabinets: key-value stores of typed entries, owned by the host.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "HostCore.h"
#include "HostImpl.h"

namespace host {

// One entry. It owns what it holds (string, text, binary, sub-cabinet, and
// a pointer that came with a destroy procedure) and frees it when it dies.
class CabValue {
 public:
  CabValue() = default;
  CabValue(CabValue&& other) noexcept { Steal(other); }
  CabValue& operator=(CabValue&& other) noexcept {
    if (this != &other) {
      Release();
      Steal(other);
    }
    return *this;
  }
  CabValue(const CabValue&) = delete;
  CabValue& operator=(const CabValue&) = delete;
  ~CabValue() { Release(); }

  bool DeepEquals(const CabValue& other) const;

  ASCabValueType type = kASValueNull;
  bool b = false;
  ASInt32 i = 0;
  double d = 0;
  ASAtom atom = ASAtomNull;
  char* str = nullptr;  // allocated with ASmalloc
  ASText text = nullptr;
  void* blob = nullptr;  // allocated with ASmalloc
  ASTArraySize blobSize = 0;
  void* ptr = nullptr;
  std::string ptrType;
  ASCabPointerDestroyProc destroy = nullptr;
  ASCab cab = nullptr;

 private:
  void Release() noexcept;
  void Steal(CabValue& other) noexcept;
};

// A deep copy. A pointer entry is copied as the bare pointer, without its
// destroy procedure, so that only the original ever frees it.
CabValue CloneValue(const CabValue& value);

// Stores the value under the key, destroying what the key held before.
// The cabinet takes over whatever the value owns.
void CabPut(ASCab cab, const char* key, CabValue value);

// The deepest nesting of sub-cabinets a cabinet stream may hold.
constexpr int kMaxCabDepth = 64;

}  // namespace host

namespace host {
// Reads the entries of a cabinet whose stream text was kept unread.
void ReadDeferredCab(ASCab cab);
// True when a built cabinet would be written as exactly the text an unread
// one keeps (so reading it would give an equal cabinet); false when that
// cannot be said without reading it.
bool SameAsDeferredText(ASConstCab built, ASConstCab unread);
}  // namespace host

struct _t_ASCabinetRec {
  using Map = std::map<std::string, host::CabValue>;  // sorted: stable enumeration and streams

  // A sub-cabinet read from a stream keeps its text (checked whole when
  // the stream was read) and builds its entries when first asked: a run
  // builds only the parts of a large settings file it uses.
  Map& Entries() {
    if (deferred) host::ReadDeferredCab(this);
    return entries;
  }
  const Map& Entries() const { return const_cast<_t_ASCabinetRec*>(this)->Entries(); }

  std::shared_ptr<const host::StreamText> deferred;  // the stream's text, while unread
  size_t deferredBegin = 0, deferredEnd = 0;         // this cabinet's entries object in it
  int deferredDepth = 0;

 private:
  Map entries;
};
