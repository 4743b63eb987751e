// One host cabinet held by the readers of sequence files and the command
// mode, with typed reads that fall back to defaults. An owning wrapper
// destroys its cabinet when released; a borrowing one never does (the
// sub-cabinets it is pointed at live inside their parent).
#pragma once
#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatCab {
 public:
  // borrowed: 0 owning, 1 borrowing.
  explicit CAcrobatCab(ASInt32 borrowed = 0) : m_borrowed(borrowed) {}
  ~CAcrobatCab() { Release(); }
  CAcrobatCab(const CAcrobatCab&) = delete;
  CAcrobatCab& operator=(const CAcrobatCab&) = delete;

  // An owning wrapper destroys its cabinet and holds none; a borrowing one
  // is left as it is.
  void Release();
  // Holds a root cabinet (read from a file or built from a sequence); an
  // owning wrapper takes it over, after releasing the one it held.
  void Attach(ASCab cab);

  bool IsValid() const { return m_cab != nullptr; }
  bool IsBorrowed() const { return m_borrowed != 0; }
  ASCab GetCabinet() const { return m_cab; }

  // Reads. Without a cabinet: no host call, false (or 0, or the null
  // atom) and out values untouched.
  ASInt32 GetNumEntries() const;
  bool GetBool(const char* key, bool defaultValue) const;
  bool GetInt(const char* key, ASInt32& value, ASInt32 defaultValue) const;
  ASAtom GetAtom(const char* key, const char* defaultText) const;
  // Points the target at the sub-cabinet under the key; true when there is
  // one. The target borrows it: the sub-cabinet stays its parent's.
  bool GetCab(const char* key, CAcrobatCab& target) const;
  // A string entry (its bytes taken as UTF-8), or a text entry. Any other
  // type, or no entry: false with the out string emptied.
  bool GetString(const char* key, CStringW& value) const;

 private:
  ASInt32 m_borrowed = 0;
  ASCab m_cab = nullptr;
};

// A string, atom or text entry of a cabinet as wide text; "" for any other
// type or no entry.
CStringW CabEntryText(ASConstCab cab, const char* key);
