// Read-only structured storage (compound files) over libgsf.
//
// Only what a reader of message files needs: opening a compound file,
// opening sub-storages and streams by name, enumerating elements one at a
// time and reading a stream whole. Names cross this interface as UTF-16 and
// are UTF-8 inside libgsf.
//
// Where this differs from the platform:
// - Nothing can be written; modes other than read are refused with
//   STG_E_INVALIDFLAG. Share flags are accepted and ignored.
// - Files are untrusted: a stream whose size is beyond the file's size, a
//   sector chain that loops or leaves the file, or a directory that does not
//   form a tree opens with STG_E_DOCFILECORRUPT, and no read ever returns
//   more than the stream's size.
#pragma once

#include <cstdint>

#include "base/WinTypes.h"
#include "win/System.h"

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_SHARE_DENY_WRITE 0x00000020L

#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1

#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_PATHNOTFOUND ((HRESULT)0x80030003L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FFL)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109L)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)

enum STGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2 };

struct STATSTG {
  LPWSTR pwcsName = nullptr;  // freed with CoTaskMemFree
  DWORD type = 0;             // STGTY_
  uint64_t cbSize = 0;        // bytes of a stream; 0 for a storage
};

class IStream {
 public:
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
  virtual HRESULT Stat(STATSTG* out, DWORD statFlag) = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IStream() = default;
};

class IEnumSTATSTG {
 public:
  // S_OK with one element per call; S_FALSE once the elements are done.
  virtual HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IEnumSTATSTG() = default;
};

class IStorage {
 public:
  virtual HRESULT OpenStream(LPCWSTR name, void* reserved1, DWORD mode, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT OpenStorage(LPCWSTR name, IStorage* priority, DWORD mode, void* exclude, DWORD reserved,
                              IStorage** out) = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** out) = 0;
  virtual HRESULT Stat(STATSTG* out, DWORD statFlag) = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IStorage() = default;
};

// S_OK for a compound file, S_FALSE for a readable file of another kind,
// STG_E_FILENOTFOUND when it cannot be read.
HRESULT StgIsStorageFile(LPCWSTR path);
HRESULT StgOpenStorage(LPCWSTR path, IStorage* priority, DWORD mode, void* exclude, DWORD reserved, IStorage** out);

// Blocks freed with CoTaskMemFree (declared with the folder picker's calls).
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* memory);
namespace win::detail {
// True when the block came from CoTaskMemAlloc; it is then freed.
bool FreeTaskBlock(void* block);
}  // namespace win::detail

// The text of a status, from the system's message table (structured
// storage statuses and the common ones).
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
// Only FORMAT_MESSAGE_FROM_SYSTEM is served; with ALLOCATE_BUFFER the
// buffer argument receives a block freed with LocalFree. Answers the
// number of characters written, 0 for an unknown status.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);
void* LocalFree(void* block);
