// Atoms and host memory.
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "HostCore.h"
#include "HostImpl.h"

namespace {

// Atoms live for the whole process; their strings never move, so the
// pointers ASAtomGetString hands out stay valid.
struct AtomTable {
  std::mutex lock;
  std::deque<std::string> strings{std::string()};  // atom 0 is ASAtomNull
  std::unordered_map<std::string, ASAtom> byName;
};

AtomTable& Atoms() {
  static AtomTable table;
  return table;
}

}  // namespace

namespace hostimpl {

ASAtom ASAtomFromString(const char* nameStr) {
  if (!nameStr) host::Raise(genErrBadParm);
  AtomTable& t = Atoms();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.byName.find(nameStr);
  if (it != t.byName.end()) return it->second;
  ASAtom atom = static_cast<ASAtom>(t.strings.size());
  t.strings.emplace_back(nameStr);
  t.byName.emplace(t.strings.back(), atom);
  return atom;
}

ASBool ASAtomExistsForString(const char* nameStr) {
  if (!nameStr) return false;
  AtomTable& t = Atoms();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.byName.count(nameStr) != 0;
}

const char* ASAtomGetString(ASAtom atm) {
  AtomTable& t = Atoms();
  std::lock_guard<std::mutex> guard(t.lock);
  if (atm >= t.strings.size()) host::Raise(genErrBadParm);
  return t.strings[atm].c_str();
}

void* ASmalloc(ASSize_t nBytes) { return std::malloc(nBytes ? nBytes : 1); }

void* ASrealloc(void* ptr, ASSize_t newNBytes) { return std::realloc(ptr, newNBytes ? newNBytes : 1); }

void ASfree(void* ptr) { std::free(ptr); }

// A callback is the procedure itself; the extension id only says who owns it.
ASCallback ASCallbackCreate(ASExtension, ASCallback proc) { return proc; }

void ASCallbackDestroy(ASCallback) {}

}  // namespace hostimpl
