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

#include "win/Unicode.h"

namespace {

void EnsureGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

std::string NarrowName(LPCWSTR name) {
    if (!name) return std::string();
    return win::unicode::Utf16ToUtf8(std::u16string_view(name));
}

LPWSTR CopyName(const char* utf8) {
    std::u16string wide = win::unicode::Utf8ToUtf16(utf8 ? utf8 : "");
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    out[wide.size()] = 0;
    return out;
}

bool ReadOnlyMode(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) == 0; }

bool IsStorage(GsfInput* child) {
    return GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
}

class GsfStream final : public IStream {
public:
    GsfStream(GsfInput* input, const std::string& name) : input_(input), name_(name) {}
    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && bytes) return STG_E_INVALIDPOINTER;
        gsf_off_t left = gsf_input_remaining(input_);
        size_t n = left < 0 ? 0 : static_cast<size_t>(std::min<gsf_off_t>(left, bytes));
        if (n == 0) return S_OK;
        if (!gsf_input_read(input_, n, static_cast<guint8*>(buffer))) return STG_E_READFAULT;
        if (read) *read = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Stat(STATSTG* out, DWORD statFlag) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = STATSTG();
        out->type = STGTY_STREAM;
        out->cbSize = static_cast<uint64_t>(gsf_input_size(input_));
        if (statFlag != STATFLAG_NONAME) out->pwcsName = CopyName(name_.c_str());
        return S_OK;
    }
    ULONG Release() override {
        g_object_unref(input_);
        delete this;
        return 0;
    }

private:
    GsfInput* input_;
    std::string name_;
};

class GsfStorage;

class GsfEnum final : public IEnumSTATSTG {
public:
    GsfEnum(GsfInfile* dir, gsf_off_t fileSize) : dir_(dir), fileSize_(fileSize) {
        g_object_ref(dir_);
    }
    HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) override;
    ULONG Release() override {
        g_object_unref(dir_);
        delete this;
        return 0;
    }

private:
    GsfInfile* dir_;
    gsf_off_t fileSize_;
    int next_ = 0;
};

class GsfStorage final : public IStorage {
public:
    GsfStorage(GsfInfile* dir, gsf_off_t fileSize) : dir_(dir), fileSize_(fileSize) {}
    HRESULT OpenStream(LPCWSTR name, void*, DWORD mode, DWORD, IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!ReadOnlyMode(mode)) return STG_E_INVALIDFLAG;
        std::string narrow = NarrowName(name);
        GsfInput* child = gsf_infile_child_by_name(dir_, narrow.c_str());
        if (!child) return STG_E_FILENOTFOUND;
        if (IsStorage(child)) {
            g_object_unref(child);
            return STG_E_FILENOTFOUND;
        }
        // A size taken from the directory is believed only as far as the
        // file itself could hold it.
        if (gsf_input_size(child) < 0 || gsf_input_size(child) > fileSize_) {
            g_object_unref(child);
            return STG_E_DOCFILECORRUPT;
        }
        *out = new GsfStream(child, narrow);
        return S_OK;
    }
    HRESULT OpenStorage(LPCWSTR name, IStorage*, DWORD mode, void*, DWORD,
                        IStorage** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!ReadOnlyMode(mode)) return STG_E_INVALIDFLAG;
        GsfInput* child = gsf_infile_child_by_name(dir_, NarrowName(name).c_str());
        if (!child) return STG_E_FILENOTFOUND;
        if (!IsStorage(child)) {
            g_object_unref(child);
            return STG_E_FILENOTFOUND;
        }
        *out = new GsfStorage(GSF_INFILE(child), fileSize_);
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
        if (statFlag != STATFLAG_NONAME)
            out->pwcsName = CopyName(gsf_input_name(GSF_INPUT(dir_)));
        return S_OK;
    }
    ULONG Release() override {
        g_object_unref(dir_);
        delete this;
        return 0;
    }

private:
    GsfInfile* dir_;
    gsf_off_t fileSize_;
};

HRESULT GsfEnum::Next(ULONG count, STATSTG* out, ULONG* fetched) {
    if (fetched) *fetched = 0;
    if (!out) return STG_E_INVALIDPOINTER;
    if (count == 0) return S_OK;
    if (next_ >= gsf_infile_num_children(dir_)) return S_FALSE;
    int index = next_++;
    GsfInput* child = gsf_infile_child_by_index(dir_, index);
    if (!child) return STG_E_DOCFILECORRUPT;
    *out = STATSTG();
    out->type = IsStorage(child) ? STGTY_STORAGE : STGTY_STREAM;
    if (out->type == STGTY_STREAM) {
        gsf_off_t size = gsf_input_size(child);
        out->cbSize = size < 0 ? 0 : static_cast<uint64_t>(size);
        if (size < 0 || size > fileSize_) {
            g_object_unref(child);
            return STG_E_DOCFILECORRUPT;
        }
    }
    out->pwcsName = CopyName(gsf_infile_name_by_index(dir_, index));
    g_object_unref(child);
    if (fetched) *fetched = 1;
    return S_OK;
}

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

HRESULT StgIsStorageFile(LPCWSTR path) {
    if (!path) return STG_E_INVALIDNAME;
    FILE* f = std::fopen(NarrowName(path).c_str(), "rb");
    if (!f) return STG_E_FILENOTFOUND;
    unsigned char head[8] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0 ? S_OK : S_FALSE;
}

HRESULT StgOpenStorage(LPCWSTR path, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!path) return STG_E_INVALIDNAME;
    if (!ReadOnlyMode(mode)) return STG_E_INVALIDFLAG;
    HRESULT probe = StgIsStorageFile(path);
    if (probe == STG_E_FILENOTFOUND) return STG_E_FILENOTFOUND;
    if (probe != S_OK) return STG_E_INVALIDHEADER;
    EnsureGsf();
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(NarrowName(path).c_str(), &error);
    if (!input) {
        if (error) g_error_free(error);
        return STG_E_FILENOTFOUND;
    }
    gsf_off_t fileSize = gsf_input_size(input);
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_object_unref(input);
    if (!root) {
        if (error) g_error_free(error);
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
    void* block = std::malloc(bytes ? bytes : 1);
    if (block) {
        std::lock_guard<std::mutex> lock(g_taskBlocksLock);
        TaskBlocks().insert(block);
    }
    return block;
}

namespace win::detail {
bool FreeTaskBlock(void* block) {
    {
        std::lock_guard<std::mutex> lock(g_taskBlocksLock);
        if (TaskBlocks().erase(block) == 0) return false;
    }
    std::free(block);
    return true;
}
}  // namespace win::detail

namespace {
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

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) return 0;
    const char* text = StatusText(messageId);
    if (!text) return 0;
    std::string line = std::string(text) + "\r\n";
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        char* block = static_cast<char*>(std::malloc(line.size() + 1));
        if (!block) return 0;
        std::memcpy(block, line.c_str(), line.size() + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return static_cast<DWORD>(line.size());
    }
    if (size <= line.size()) return 0;
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return static_cast<DWORD>(line.size());
}

void* LocalFree(void* block) {
    std::free(block);
    return nullptr;
}
