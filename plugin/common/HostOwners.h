// Owners of host objects the plug-in acquires: each gives its object back
// to the host when it goes out of scope, also when the host raises in
// between (a raise unwinds the stack like any C++ exception).
//
//   HostText name(ASTextFromUnicode(...));   // ASTextDestroy at scope end
//   HostCab cab(ASCabNew());
//   ASCabPutCab(parent, "Key", cab.release());  // the parent takes it over
//
// Move-only; `get()` lends the object, `release()` hands it on to whoever
// takes it over (the host, a parent cabinet), `reset()` gives it back now.
// Objects the plug-in borrows (a page's content, a document's root
// cabinet) have no owner here: only what the plug-in must give back.
#pragma once
#include <memory>
#include <type_traits>
#include <utility>

#include "HostAPI.h"

namespace hostowners {
// The host's release calls are entries of its function tables, not
// functions whose address could be taken: each deleter names its call.
struct CabDestroy {
  void operator()(ASCab cab) const { ASCabDestroy(cab); }
};
struct TextDestroy {
  void operator()(ASText text) const { ASTextDestroy(text); }
};
struct PageRelease {
  void operator()(PDPage page) const { PDPageRelease(page); }
};
struct ObjectRelease {
  void operator()(PDEObject object) const { PDERelease(object); }
};
struct StmClose {
  void operator()(ASStm stm) const { ASStmClose(stm); }
};
struct FileClose {
  void operator()(ASFile file) const { ASFileClose(file); }
};
struct WordFinderDestroy {
  void operator()(PDWordFinder finder) const { PDWordFinderDestroy(finder); }
};
struct DocClose {
  void operator()(PDDoc doc) const { PDDocClose(doc); }
};
template <typename Handle, typename Deleter>
using Owner = std::unique_ptr<std::remove_pointer_t<Handle>, Deleter>;
}  // namespace hostowners

using HostCab = hostowners::Owner<ASCab, hostowners::CabDestroy>;
using HostText = hostowners::Owner<ASText, hostowners::TextDestroy>;
using HostPage = hostowners::Owner<PDPage, hostowners::PageRelease>;
using HostStm = hostowners::Owner<ASStm, hostowners::StmClose>;
using HostFile = hostowners::Owner<ASFile, hostowners::FileClose>;
using HostWordFinder = hostowners::Owner<PDWordFinder, hostowners::WordFinderDestroy>;
using HostDoc = hostowners::Owner<PDDoc, hostowners::DocClose>;
// Any page-content object (PDEText, PDEPath, PDEContent, ... are all PDEObject).
using HostElement = hostowners::Owner<PDEObject, hostowners::ObjectRelease>;

// A path name belongs to the file system that made it.
class HostPath {
 public:
  HostPath() = default;
  HostPath(ASFileSys fileSys, ASPathName path) : m_fileSys(fileSys), m_path(path) {}
  ~HostPath() { reset(); }
  HostPath(HostPath&& other) noexcept
      : m_fileSys(other.m_fileSys), m_path(std::exchange(other.m_path, nullptr)) {}
  HostPath& operator=(HostPath&& other) noexcept {
    if (this != &other) {
      reset();
      m_fileSys = other.m_fileSys;
      m_path = std::exchange(other.m_path, nullptr);
    }
    return *this;
  }
  HostPath(const HostPath&) = delete;
  HostPath& operator=(const HostPath&) = delete;

  ASPathName get() const { return m_path; }
  ASFileSys fileSys() const { return m_fileSys; }
  ASPathName release() { return std::exchange(m_path, nullptr); }
  void reset() {
    if (m_path) ASFileSysReleasePath(m_fileSys, std::exchange(m_path, nullptr));
  }
  explicit operator bool() const { return m_path != nullptr; }

 private:
  ASFileSys m_fileSys = nullptr;
  ASPathName m_path = nullptr;
};
