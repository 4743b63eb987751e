// Owners of host objects the plug-in acquires: each gives its object back
// to the host when it goes out of scope, also when the host raises in
// between (a raise unwinds the stack like any C++ exception).
//
//   HostTextOwner name(ASTextFromUnicode(...));   // ASTextDestroy at scope end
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
struct WordFinderDestroy {
  void operator()(PDWordFinder finder) const { PDWordFinderDestroy(finder); }
};
struct DocClose {
  void operator()(PDDoc doc) const { PDDocClose(doc); }
};
struct MenuRelease {
  void operator()(AVMenu menu) const { AVMenuRelease(menu); }
};
struct MenuItemRelease {
  void operator()(AVMenuItem item) const { AVMenuItemRelease(item); }
};
struct CommandDestroy {
  void operator()(AVCommand command) const { AVCommandDestroy(command); }
};
template <typename Handle, typename Deleter>
using Owner = std::unique_ptr<std::remove_pointer_t<Handle>, Deleter>;
}  // namespace hostowners

using HostCab = hostowners::Owner<ASCab, hostowners::CabDestroy>;
// Not `HostText`: that is the document model's holder, which copies the
// text it is given where this one takes it over.
using HostTextOwner = hostowners::Owner<ASText, hostowners::TextDestroy>;
using HostPage = hostowners::Owner<PDPage, hostowners::PageRelease>;
using HostStm = hostowners::Owner<ASStm, hostowners::StmClose>;

// A file is a number, not a pointer (0 for none): its owner holds the number.
class HostFile {
 public:
  HostFile() = default;
  explicit HostFile(ASFile file) : m_file(file) {}
  ~HostFile() { reset(); }
  HostFile(HostFile&& other) noexcept : m_file(std::exchange(other.m_file, 0)) {}
  HostFile& operator=(HostFile&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_file, 0));
    return *this;
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  ASFile get() const { return m_file; }
  ASFile release() { return std::exchange(m_file, 0); }
  void reset(ASFile file = 0) {
    if (ASFile old = std::exchange(m_file, file)) ASFileClose(old);
  }
  explicit operator bool() const { return m_file != 0; }

 private:
  ASFile m_file = 0;
};
// Closes the file now and answers the host's result: a written file's
// last data reaches the disk at its close, and a failure shows only here.
inline ASInt32 CloseHostFile(HostFile& file) { return file ? ASFileClose(file.release()) : 0; }
using HostWordFinder = hostowners::Owner<PDWordFinder, hostowners::WordFinderDestroy>;
using HostDoc = hostowners::Owner<PDDoc, hostowners::DocClose>;
using HostMenu = hostowners::Owner<AVMenu, hostowners::MenuRelease>;
using HostMenuItem = hostowners::Owner<AVMenuItem, hostowners::MenuItemRelease>;
using HostCommand = hostowners::Owner<AVCommand, hostowners::CommandDestroy>;
// Any page-content object (PDEText, PDEPath, PDEContent, ... are all PDEObject).
using HostElement = hostowners::Owner<PDEObject, hostowners::ObjectRelease>;

// A path name belongs to the file system that made it.
class HostPath {
 public:
  HostPath() = default;
  HostPath(ASFileSys fileSys, ASPathName path) : m_fileSys(fileSys), m_path(path) {}
  ~HostPath() { reset(); }
  HostPath(HostPath&& other) noexcept : m_fileSys(other.m_fileSys), m_path(std::exchange(other.m_path, nullptr)) {}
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

// A page's content acquired for editing, given back to the page (which
// must outlive it). The content is the page's own: it is shared by every
// holder of the page, and the host keeps count of them.
class HostPageContent {
 public:
  HostPageContent() = default;
  HostPageContent(PDPage page, ASExtensionID owner)
      : m_page(page), m_owner(owner), m_content(PDPageAcquirePDEContent(page, owner)) {}
  ~HostPageContent() { reset(); }
  HostPageContent(HostPageContent&& other) noexcept
      : m_page(other.m_page), m_owner(other.m_owner), m_content(std::exchange(other.m_content, nullptr)) {}
  HostPageContent& operator=(HostPageContent&& other) noexcept {
    if (this != &other) {
      reset();
      m_page = other.m_page;
      m_owner = other.m_owner;
      m_content = std::exchange(other.m_content, nullptr);
    }
    return *this;
  }
  HostPageContent(const HostPageContent&) = delete;
  HostPageContent& operator=(const HostPageContent&) = delete;

  PDEContent get() const { return m_content; }
  void reset() noexcept {
    if (!m_content) return;
    m_content = nullptr;
    DURING
      PDPageReleasePDEContent(m_page, m_owner);
      HANDLER
      // Raised only for a page no longer there, whose content went with it.
    END_HANDLER
  }
  explicit operator bool() const { return m_content != nullptr; }

 private:
  PDPage m_page = nullptr;
  ASExtensionID m_owner = 0;
  PDEContent m_content = nullptr;
};
