/*
 * Wraps a host cabinet so that typed reads check for a missing cabinet before calling the host.
 * The ownership flag decides whether replacing the held cabinet also destroys it.
 */
#include "automation/AcrobatCab.h"

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/TextConversion.h"

void CAcrobatCab::Release() {
  if (!m_cab || m_borrowed) return;
  // The member is cleared before the local owner destroys the cabinet at scope end, so no
  // destroyed handle stays behind.
  HostCab released(m_cab);
  m_cab = nullptr;
}

void CAcrobatCab::Attach(ASCab cab) {
  // Without this check, an owning wrapper given its own cabinet would destroy it and then hold it.
  if (cab == m_cab) return;
  Release();
  m_cab = cab;
}

ASInt32 CAcrobatCab::GetNumEntries() const { return m_cab ? ASCabNumEntries(m_cab) : 0; }

// Without a cabinet the answer is false even when defaultValue is true.
bool CAcrobatCab::GetBool(const char* key, bool defaultValue) const {
  return m_cab && ASCabGetBool(m_cab, key, defaultValue);
}

bool CAcrobatCab::GetInt(const char* key, ASInt32& value, ASInt32 defaultValue) const {
  if (!m_cab) return false;
  value = ASCabGetInt(m_cab, key, defaultValue);
  return true;
}

ASAtom CAcrobatCab::GetAtom(const char* key, const char* defaultText) const {
  if (!m_cab) return ASAtomNull;
  return ASCabGetAtom(m_cab, key, ASAtomFromString(defaultText ? defaultText : ""));
}

bool CAcrobatCab::GetCab(const char* key, CAcrobatCab& target) const {
  if (!m_cab) return false;
  // Must run before the flag is set: a borrowing target skips the release, and its owned cabinet
  // would leak.
  target.Release();
  // An owning target would destroy a cabinet its parent still owns.
  target.m_borrowed = 1;
  target.m_cab = ASCabGetCab(m_cab, key);
  return target.m_cab != nullptr;
}

bool CAcrobatCab::GetString(const char* key, CStringW& value) const {
  if (!m_cab) return false;
  value.Empty();
  ASCabValueType type = ASCabGetType(m_cab, key);
  // Atom entries are refused below, although CabEntryText can convert them.
  if (type == kASValueText && !ASCabGetText(m_cab, key)) return false;
  if (type != kASValueString && type != kASValueText) return false;
  value = CabEntryText(m_cab, key);
  return true;
}

CStringW CabEntryText(ASConstCab cab, const char* key) {
  switch (ASCabGetType(cab, key)) {
    case kASValueString: {
      const char* bytes = ASCabGetString(cab, key);
      return bytes ? ToWide(bytes) : CStringW();
    }
    case kASValueAtom: return AtomText(ASCabGetAtom(cab, key, ASAtomNull));
    case kASValueText: return ASTextToCString(ASCabGetText(cab, key));
    default: return CStringW();
  }
}
