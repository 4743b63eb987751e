// Read-only structured storage over libgsf's compound-file reader.
#include "win/StructuredStorage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "win/LateLibrary.h"
#include "win/Unicode.h"

namespace {

// libgsf (and libxml2, libbz2 and liblzma behind it) is loaded when the
// first compound file is opened; every object of it is made after that. The
// GLib object functions its objects are held and checked with are found
// through it too (it is built on them).
// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_GSF_FUNCTIONS(X)                                                                          \
    X(gsf_init) X(gsf_infile_get_type) X(gsf_input_get_type) X(gsf_input_stdio_new) X(gsf_infile_msole_new) \
    X(gsf_input_size) X(gsf_input_remaining) X(gsf_input_read) X(gsf_input_name) X(gsf_infile_num_children) \
    X(gsf_infile_child_by_index) X(gsf_infile_child_by_name) X(gsf_infile_name_by_index)                     \
    X(g_object_ref) X(g_object_unref) X(g_error_free) X(g_type_check_instance_is_a) X(g_type_check_instance_cast)
// clang-format on

struct GsfLibrary {
  // One function pointer for each name in the list. Gsf() resolves from the same list, so the
  // fields and the lookups cannot drift apart.
  FOLINAR_GSF_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Loaded and set up once per process; null when the library or one of its
// functions is missing.
const GsfLibrary* Gsf() {
  // The static is initialized once even when threads race here, and a failed load is remembered
  // too: later calls get null without another try.
  static const GsfLibrary* loaded =
      win::LoadLateTable<GsfLibrary>("libgsf-1.so.114", [](void* library, GsfLibrary& table) {
        if (!(FOLINAR_GSF_FUNCTIONS(FOLINAR_LATE_RESOLVE) true)) return false;
        // Needs the resolved pointers, and must come before the library is used for anything else.
        table.gsf_init();
        return true;
      });
  return loaded;
}

// The library's type checks and casts (G_TYPE_CHECK_INSTANCE_TYPE and
// _CAST), through the table.
GTypeInstance* Instance(void* object) { return reinterpret_cast<GTypeInstance*>(object); }
bool IsInfile(GsfInput* input) {
  return input && Gsf()->g_type_check_instance_is_a(Instance(input), Gsf()->gsf_infile_get_type());
}
// The cast yields the same object and takes no reference, so a reference held through the input is
// afterwards held through the infile.
GsfInfile* AsInfile(GsfInput* input) {
  return reinterpret_cast<GsfInfile*>(Gsf()->g_type_check_instance_cast(Instance(input), Gsf()->gsf_infile_get_type()));
}
GsfInput* AsInput(GsfInfile* infile) {
  return reinterpret_cast<GsfInput*>(Gsf()->g_type_check_instance_cast(Instance(infile), Gsf()->gsf_input_get_type()));
}

std::string NarrowName(LPCWSTR name) {
  if (!name) return std::string();
  return win::unicode::Utf16ToUtf8(std::u16string_view(name));
}

// The copy is allocated with CoTaskMemAlloc because callers release pwcsName with CoTaskMemFree.
// One unit is added for the terminator: "abc" takes 4 units, 8 bytes. When memory runs out the
// name is null, while Stat and Next still return S_OK.
LPWSTR CopyName(const char* utf8) {
  std::u16string wide = win::unicode::Utf8ToUtf16(utf8 ? utf8 : "");
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
  out[wide.size()] = 0;
  return out;
}

// STGM_READ is 0 and cannot be tested for, so the write bits are tested instead: 0x10 (a share
// flag) passes, 0x12 does not.
bool ReadOnlyMode(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) == 0; }

// The type alone does not decide it, as libgsf can hand out a stream as an infile as well; it then
// reports -1 children. An empty storage reports 0 and still counts as a storage.
bool IsStorage(GsfInput* child) { return IsInfile(child) && Gsf()->gsf_infile_num_children(AsInfile(child)) >= 0; }

// Takes over the caller's reference to the input and drops it in Release, which ends the object at
// once: there is no reference count. The read position is the input's own.
class GsfStream final : public IStream {
 public:
  GsfStream(GsfInput* input, const std::string& name) : input_(input), name_(name) {}
  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    // The request is cut to what remains, since gsf_input_read fails when asked for more: with 100
    // bytes left, a request for 4096 reads 100. At the end the answer is S_OK with 0 bytes, so a
    // caller finds the end by the count and not by the status.
    gsf_off_t left = Gsf()->gsf_input_remaining(input_);
    size_t n = left < 0 ? 0 : static_cast<size_t>(std::min<gsf_off_t>(left, bytes));
    if (n == 0) return S_OK;
    if (!Gsf()->gsf_input_read(input_, n, static_cast<guint8*>(buffer))) return STG_E_READFAULT;
    if (read) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Stat(STATSTG* out, DWORD statFlag) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = STATSTG();
    out->type = STGTY_STREAM;
    // OpenStream has refused negative sizes before making this object, so the cast keeps the
    // value.
    out->cbSize = static_cast<uint64_t>(Gsf()->gsf_input_size(input_));
    if (statFlag != STATFLAG_NONAME) out->pwcsName = CopyName(name_.c_str());
    return S_OK;
  }
  ULONG Release() override {
    Gsf()->g_object_unref(input_);
    delete this;
    return 0;
  }

 private:
  GsfInput* input_;
  std::string name_;
};

class GsfStorage;

// Takes a reference of its own to the directory, so an enumerator may outlive the storage it came
// from.
class GsfEnum final : public IEnumSTATSTG {
 public:
  GsfEnum(GsfInfile* dir, gsf_off_t fileSize) : dir_(dir), fileSize_(fileSize) {
    (Gsf()->g_object_ref)(dir_);  // parenthesized: GLib makes the name a macro
  }
  HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) override;
  ULONG Release() override {
    Gsf()->g_object_unref(dir_);
    delete this;
    return 0;
  }

 private:
  GsfInfile* dir_;
  gsf_off_t fileSize_;
  // Index of the next child to answer.
  int next_ = 0;
};

// Takes over the reference passed in, unlike GsfEnum, which adds one. The size of the whole file
// is handed down to each sub-storage and enumerator, where it bounds the stream sizes.
class GsfStorage final : public IStorage {
 public:
  GsfStorage(GsfInfile* dir, gsf_off_t fileSize) : dir_(dir), fileSize_(fileSize) {}
  HRESULT OpenStream(LPCWSTR name, void*, DWORD mode, DWORD, IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!ReadOnlyMode(mode)) return STG_E_INVALIDFLAG;
    std::string narrow = NarrowName(name);
    // The child comes with a reference of its own: each refusal below must drop it, and success
    // passes it to the GsfStream.
    GsfInput* child = Gsf()->gsf_infile_child_by_name(dir_, narrow.c_str());
    if (!child) return STG_E_FILENOTFOUND;
    // A storage of this name is answered as if no such stream existed; OpenStorage does the same
    // for a stream.
    if (IsStorage(child)) {
      Gsf()->g_object_unref(child);
      return STG_E_FILENOTFOUND;
    }
    // A size taken from the directory is believed only as far as the
    // file itself could hold it.
    if (Gsf()->gsf_input_size(child) < 0 || Gsf()->gsf_input_size(child) > fileSize_) {
      Gsf()->g_object_unref(child);
      return STG_E_DOCFILECORRUPT;
    }
    *out = new GsfStream(child, narrow);
    return S_OK;
  }
  HRESULT OpenStorage(LPCWSTR name, IStorage*, DWORD mode, void*, DWORD, IStorage** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!ReadOnlyMode(mode)) return STG_E_INVALIDFLAG;
    GsfInput* child = Gsf()->gsf_infile_child_by_name(dir_, NarrowName(name).c_str());
    if (!child) return STG_E_FILENOTFOUND;
    if (!IsStorage(child)) {
      Gsf()->g_object_unref(child);
      return STG_E_FILENOTFOUND;
    }
    *out = new GsfStorage(AsInfile(child), fileSize_);
    return S_OK;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = new GsfEnum(dir_, fileSize_);
    return S_OK;
  }
  HRESULT Stat(STATSTG* out, DWORD statFlag) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = STATSTG();
    out->type = STGTY_STORAGE;
    if (statFlag != STATFLAG_NONAME) out->pwcsName = CopyName(Gsf()->gsf_input_name(AsInput(dir_)));
    return S_OK;
  }
  ULONG Release() override {
    Gsf()->g_object_unref(dir_);
    delete this;
    return 0;
  }

 private:
  GsfInfile* dir_;
  gsf_off_t fileSize_;
};

// Answers at most one element whatever the count, so a caller must go by fetched, which stays 0 on
// every answer but a delivered element.
HRESULT GsfEnum::Next(ULONG count, STATSTG* out, ULONG* fetched) {
  if (fetched) *fetched = 0;
  if (!out) return STG_E_INVALIDPOINTER;
  if (count == 0) return S_OK;
  if (next_ >= Gsf()->gsf_infile_num_children(dir_)) return S_FALSE;
  // The index moves on before the child is opened, so after a corrupt element the next call goes
  // to the following one.
  int index = next_++;
  GsfInput* child = Gsf()->gsf_infile_child_by_index(dir_, index);
  if (!child) return STG_E_DOCFILECORRUPT;
  *out = STATSTG();
  out->type = IsStorage(child) ? STGTY_STORAGE : STGTY_STREAM;
  if (out->type == STGTY_STREAM) {
    gsf_off_t size = Gsf()->gsf_input_size(child);
    out->cbSize = size < 0 ? 0 : static_cast<uint64_t>(size);
    if (size < 0 || size > fileSize_) {
      Gsf()->g_object_unref(child);
      return STG_E_DOCFILECORRUPT;
    }
  }
  // The name is allocated last, so the error returns above leave the caller nothing to free.
  out->pwcsName = CopyName(Gsf()->gsf_infile_name_by_index(dir_, index));
  Gsf()->g_object_unref(child);
  if (fetched) *fetched = 1;
  return S_OK;
}

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// libgsf drops what it cannot make sense of and reads on; a file whose
// sector chains or directory are broken is refused whole instead, so a
// damaged message is reported and not taken for a shorter one. Every walk
// is bounded by the file's own sector count.
class CompoundFileCheck {
 public:
  explicit CompoundFileCheck(const std::string& bytes) : b_(bytes) {}

  // The steps build on each other: the header gives the sector size and count, these bound the
  // reading of the sector table, the table yields the directory's chain, and the chain yields the
  // entries to check.
  bool Valid() {
    // The header fields read below lie within these 512 bytes; U16 relies on that, having no
    // bounds test.
    if (b_.size() < 512) return false;
    unsigned shift = U16(30);
    if (shift != 9 && shift != 12) return false;
    sector_ = size_t(1) << shift;
    if (b_.size() <= sector_) return false;
    // The header takes up the first sector, and a cut last sector counts as one: 1300 bytes with
    // 512-byte sectors leave 788 after the header, which makes 2 sectors.
    sectors_ = uint32_t((b_.size() - sector_ + sector_ - 1) / sector_);
    if (!ReadFat()) return false;
    std::vector<uint32_t> dirChain;
    // A start of kEnd is a valid but empty chain, hence the separate test.
    if (!Chain(U32(48), fat_, sectors_, dirChain) || dirChain.empty()) return false;
    return CheckDirectory(dirChain);
  }

 private:
  // kEnd closes a chain; kFree marks an unused slot and, in a directory entry, a link that leads
  // nowhere.
  static constexpr uint32_t kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu;

  // Little-endian. Past the end of the file it answers kFree, so the lost part of a cut sector
  // reads as unused slots, and a chain running into it is refused.
  uint32_t U32(size_t at) const {
    if (at + 4 > b_.size()) return kFree;
    const auto* p = reinterpret_cast<const unsigned char*>(b_.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  unsigned U16(size_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(b_.data()) + at;
    return unsigned(p[0]) | unsigned(p[1]) << 8;
  }
  // Sector 0 follows the header's sector: with 512-byte sectors, sector 2 starts at byte 1536.
  size_t Offset(uint32_t sector) const { return sector_ + size_t(sector) * sector_; }

  // Gathers the numbers of the sectors that hold the table, then joins their contents in that
  // order, so that fat_[n] is the sector following n in its chain. The order must be kept, as the
  // position is the sector number.
  bool ReadFat() {
    std::vector<uint32_t> fatSectors;
    // The header holds the first 109 numbers, from byte 76 up to its end at 512.
    for (size_t i = 0; i < 109; ++i) {
      uint32_t s = U32(76 + 4 * i);
      if (s == kFree || s == kEnd) break;
      fatSectors.push_back(s);
    }
    uint32_t difat = U32(68);
    // Further numbers sit in a chain of their own. No visited list is kept here; a loop is caught
    // once the steps exceed the file's sector count.
    for (uint32_t steps = 0; difat != kEnd && difat != kFree; ++steps) {
      if (difat >= sectors_ || steps > sectors_) return false;
      // The last slot of such a sector links to the next one, leaving 127 numbers in 512 bytes.
      size_t per = sector_ / 4 - 1;
      for (size_t i = 0; i < per; ++i) {
        uint32_t s = U32(Offset(difat) + 4 * i);
        if (s != kFree && s != kEnd) fatSectors.push_back(s);
      }
      difat = U32(Offset(difat) + 4 * per);
    }
    for (uint32_t s : fatSectors) {
      if (s >= sectors_) return false;
      for (size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(U32(Offset(s) + 4 * i));
    }
    return !fat_.empty();
  }

  // The sectors of a chain; false when it leaves the table or comes back
  // to a sector it has passed.
  static bool Chain(uint32_t start, const std::vector<uint32_t>& table, uint32_t limit, std::vector<uint32_t>& out) {
    out.clear();
    std::vector<bool> seen(table.size(), false);
    for (uint32_t s = start; s != kEnd;) {
      // The table bound comes before seen[s], which has the table's length. The limit is tested
      // apart because a table may describe more sectors than the file has. So 2, 5, kEnd gives {2,
      // 5}, while 2, 5, 2 is refused.
      if (s >= table.size() || s >= limit || seen[s]) return false;
      seen[s] = true;
      out.push_back(s);
      s = table[s];
    }
    return true;
  }

  // Lists the byte offset of each 128-byte entry, four to a 512-byte sector, then walks the tree
  // from the root and checks the chain of each stream it reaches. Entries that no link leads to
  // are not examined. The first entry must be the root, type 5.
  bool CheckDirectory(const std::vector<uint32_t>& dirChain) {
    std::vector<size_t> entries;
    for (uint32_t s : dirChain)
      for (size_t i = 0; i < sector_ / 128; ++i) entries.push_back(Offset(s) + 128 * i);
    auto type = [&](size_t e) { return unsigned(static_cast<unsigned char>(b_[entries[e] + 66])); };
    if (entries.empty() || type(0) != 5) return false;
    // Streams shorter than this are kept in 64-byte pieces of the mini stream, the others in
    // sectors of their own.
    const uint32_t cutoff = U32(56);
    // The mini stream lives in the root's chain; the mini table in its own.
    std::vector<uint32_t> miniStream, miniFatSectors, miniFat;
    uint64_t miniStreamSize = U32(entries[0] + 120);
    if (miniStreamSize && !Chain(U32(entries[0] + 116), fat_, sectors_, miniStream)) return false;
    if (U32(60) != kEnd && U32(60) != kFree) {
      if (!Chain(U32(60), fat_, sectors_, miniFatSectors)) return false;
      for (uint32_t s : miniFatSectors)
        for (size_t i = 0; i < sector_ / 4; ++i) miniFat.push_back(U32(Offset(s) + 4 * i));
    }
    // A 512-byte sector holds 8 mini sectors, so a mini stream of 3 sectors allows numbers 0 to
    // 23. Without a mini stream the limit is 0 and any non-empty short stream is refused.
    const uint32_t miniSectors = uint32_t(miniStream.size() * (sector_ / 64));

    // One list serves the whole tree: an entry reached a second time means a loop or two parents,
    // and both are refused. The explicit stack keeps a deep tree from using up the call stack.
    std::vector<bool> seen(entries.size(), false);
    std::vector<uint32_t> stack{0};
    seen[0] = true;
    std::vector<uint32_t> chain;
    while (!stack.empty()) {
      uint32_t e = stack.back();
      stack.pop_back();
      size_t at = entries[e];
      // Offsets of the left sibling, the right sibling and the first child.
      for (size_t link : {68u, 72u, 76u}) {
        uint32_t next = U32(at + link);
        if (next == kFree) continue;
        if (next >= entries.size() || seen[next]) return false;
        seen[next] = true;
        stack.push_back(next);
      }
      if (type(e) != 2) continue;
      uint64_t size = U32(at + 120);  // the high half is not used below 4 KB sectors
      if (sector_ == 4096) size |= uint64_t(U32(at + 124)) << 32;
      if (size > b_.size()) return false;
      // An empty stream needs no chain, so its start sector is not looked at.
      if (size == 0) continue;
      // The chain must be long enough for the stated size: 100 bytes need 2 mini sectors, as 64 is
      // too few. A longer chain is accepted.
      if (size < cutoff) {
        if (!Chain(U32(at + 116), miniFat, miniSectors, chain) || chain.size() * 64 < size) return false;
      } else if (!Chain(U32(at + 116), fat_, sectors_, chain) || chain.size() * sector_ < size) {
        return false;
      }
    }
    return true;
  }

  // Only a reference, so the bytes must outlive the check.
  const std::string& b_;
  size_t sector_ = 512;
  uint32_t sectors_ = 0;
  std::vector<uint32_t> fat_;
};

bool ReadFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  // fread answers 0 both at the end and on an error; ferror tells them apart. After a failure, out
  // may hold part of the file.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

HRESULT StgIsStorageFile(LPCWSTR path) {
  if (!path) return STG_E_INVALIDNAME;
  FILE* f = std::fopen(NarrowName(path).c_str(), "rb");
  if (!f) return STG_E_FILENOTFOUND;
  unsigned char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // A file shorter than the signature is simply of another kind, not an error.
  return n == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0 ? S_OK : S_FALSE;
}

// Goes from cheap to costly: the arguments, the signature, the check of the whole file, and only
// then libgsf. A file of the wrong kind or a broken one is therefore reported even where the
// library is not installed.
HRESULT StgOpenStorage(LPCWSTR path, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!path) return STG_E_INVALIDNAME;
  if (!ReadOnlyMode(mode)) return STG_E_INVALIDFLAG;
  HRESULT probe = StgIsStorageFile(path);
  if (probe == STG_E_FILENOTFOUND) return STG_E_FILENOTFOUND;
  if (probe != S_OK) return STG_E_INVALIDHEADER;
  {
    // The inner scope frees the file's bytes before libgsf opens the file for itself.
    std::string bytes;
    if (!ReadFile(NarrowName(path), bytes)) return STG_E_READFAULT;
    if (!CompoundFileCheck(bytes).Valid()) return STG_E_DOCFILECORRUPT;
  }
  const GsfLibrary* gsf = Gsf();
  // Storages, streams and enumerators come into being only after this test has passed, which is
  // why their methods use Gsf() without one.
  if (!gsf) return STG_E_INVALIDFUNCTION;
  GError* error = nullptr;
  GsfInput* input = gsf->gsf_input_stdio_new(NarrowName(path).c_str(), &error);
  if (!input) {
    if (error) Gsf()->g_error_free(error);
    return STG_E_FILENOTFOUND;
  }
  gsf_off_t fileSize = gsf->gsf_input_size(input);
  GsfInfile* root = gsf->gsf_infile_msole_new(input, &error);
  // The infile keeps its own hold on the input, so this reference is dropped on success and
  // failure alike; the size had to be read before.
  Gsf()->g_object_unref(input);
  if (!root) {
    if (error) Gsf()->g_error_free(error);
    return STG_E_DOCFILECORRUPT;
  }
  *out = new GsfStorage(root, fileSize);
  return S_OK;
}

namespace {
// Blocks handed out by CoTaskMemAlloc; CoTaskMemFree also frees the
// folder picker's item lists, so it asks here first.
std::mutex g_taskBlocksLock;
std::unordered_set<void*>& TaskBlocks() {
  static std::unordered_set<void*> blocks;
  return blocks;
}
}  // namespace

void* CoTaskMemAlloc(size_t bytes) {
  // A request for 0 bytes still gets a block of its own, so null means only that memory ran out.
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) {
    std::lock_guard<std::mutex> lock(g_taskBlocksLock);
    TaskBlocks().insert(block);
  }
  return block;
}

namespace win::detail {
// Whether the address was in the set decides the answer: one not handed out here, or already
// freed, gives false and is left alone.
bool FreeTaskBlock(void* block) {
  {
    std::lock_guard<std::mutex> lock(g_taskBlocksLock);
    if (TaskBlocks().erase(block) == 0) return false;
  }
  // Freed only after the erase: the other way round, another thread could be given the same
  // address and register it, and the erase would then remove that new entry.
  std::free(block);
  return true;
}
}  // namespace win::detail

namespace {
// A %1 stays in the text as it is, since FormatMessageA fills in no inserts.
const char* StatusText(DWORD status) {
  switch (static_cast<HRESULT>(status)) {
    case S_OK: return "The operation completed successfully.";
    case STG_E_INVALIDFUNCTION: return "Unable to perform requested operation.";
    case STG_E_FILENOTFOUND: return "%1 could not be found.";
    case STG_E_PATHNOTFOUND: return "The path %1 could not be found.";
    case STG_E_ACCESSDENIED: return "Access Denied.";
    case STG_E_INVALIDPOINTER: return "Invalid pointer error.";
    case STG_E_READFAULT: return "A disk error occurred during a read operation.";
    case STG_E_INVALIDNAME: return "%1 is an invalid name.";
    case STG_E_INVALIDFLAG: return "Invalid flag error.";
    case STG_E_INVALIDHEADER: return "The file %1 is not a valid compound file.";
    case STG_E_DOCFILECORRUPT: return "The compound file %1 is corrupt.";
    case E_FAIL: return "Unspecified error";
    case E_INVALIDARG: return "The parameter is incorrect.";
    default: return nullptr;
  }
}
}  // namespace

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) return 0;
  const char* text = StatusText(messageId);
  if (!text) return 0;
  std::string line = std::string(text) + "\r\n";
  // In this mode the buffer argument is really the address of a char pointer, and size is not
  // looked at. The block comes from malloc to match the free in LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    char* block = static_cast<char*>(std::malloc(line.size() + 1));
    if (!block) return 0;
    std::memcpy(block, line.c_str(), line.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(line.size());
  }
  // The terminator needs room too: "Access Denied." with its line end is 16 characters, so a size
  // of 17 is the least that works, and 16 is returned. A smaller buffer is left untouched.
  if (size <= line.size()) return 0;
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return static_cast<DWORD>(line.size());
}

// Null is the answer for success; a null block is accepted, as free ignores it.
void* LocalFree(void* block) {
  std::free(block);
  return nullptr;
}
