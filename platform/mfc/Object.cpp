// Run-time class records and the list of registered classes.
#include "mfc/Object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassList {
  std::mutex lock;
  std::vector<CRuntimeClass*> classes;
};

// The list is built on first call, so registrations made by static objects in other source files
// work whatever order those files are initialised in.
ClassList& Classes() {
  static ClassList list;
  return list;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
// Its constructor adds the record to the list at start-up, where FromName can find it.
static const AFX_CLASSINIT _afx_init_CObject(RUNTIME_CLASS(CObject));

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Follows the base links and compares record addresses, not names. A class counts as derived from
// itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  if (!base) return FALSE;
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

// Case matters, and the earliest registered record wins if a name occurs twice.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return nullptr;
  ClassList& list = Classes();
  std::lock_guard<std::mutex> hold(list.lock);
  for (CRuntimeClass* c : list.classes)
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

// Stores only the pointer, so the record must outlive the list's use.
AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* newClass) {
  ClassList& list = Classes();
  std::lock_guard<std::mutex> hold(list.lock);
  list.classes.push_back(newClass);
}

// Returns the same pointer or null, without adjusting it to the derived type.
CObject* AfxDynamicDownCast(CRuntimeClass* cls, CObject* object) {
  return object && object->IsKindOf(cls) ? object : nullptr;
}
