// Cabinets: key-value stores of typed entries, owned by the host.
#pragma once
#include <map>
#include <string>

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
  char* str = nullptr;      // allocated with ASmalloc
  ASText text = nullptr;
  void* blob = nullptr;     // allocated with ASmalloc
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

struct _t_ASCabinetRec {
  std::map<std::string, host::CabValue> entries;  // sorted: stable enumeration and streams
};
