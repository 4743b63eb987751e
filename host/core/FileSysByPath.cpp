// Which file system serves a path. The host has one file system, the
// POSIX one, and it takes every path spec it understands, text paths
// included; other path specs have none.
#include <initializer_list>

#include "HostImpl.h"

namespace hostimpl {

ASFileSys ASFileSysGetFileSysByPathName(ASAtom pathSpecType, const void* pathSpec) {
  if (!pathSpec) return nullptr;
  for (const char* known : {"Cstring", "ASTextPath", "DIPath", "DIPathWithASText"})
    if (pathSpecType == ASAtomFromString(known)) return ASGetDefaultFileSys();
  return nullptr;
}

}  // namespace hostimpl
