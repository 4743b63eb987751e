// Basic types of the host's plug-in interface, as the plug-in sees them.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

typedef int8_t ASInt8;
typedef uint8_t ASUns8;
typedef int16_t ASInt16;
typedef uint16_t ASUns16;
typedef int32_t ASInt32;
typedef uint32_t ASUns32;
typedef int64_t ASInt64;
typedef uint64_t ASUns64;
typedef uint16_t ASBool;
typedef int32_t ASInt;
typedef size_t ASSize_t;
typedef uint8_t ASUTF16Unit_Byte;
typedef char16_t ASUTF16Val;
typedef ASInt32 ASErrorCode;
typedef ASUns32 ASVersion;
typedef ASInt32 ASFixed;
typedef ASUns32 ASAtom;
typedef ASInt32 ASTArraySize;
typedef ASUns32 ASByteCount;
typedef ASInt32 ASFilePos;
typedef ASInt64 ASFilePos64;
typedef ASUns16 ASFileMode;
typedef ASUns32 ASExtensionID;

#define ASAtomNull ((ASAtom)0)
#define kASMAXFixed ((ASFixed)0x7FFFFFFF)
#define fixedZero ((ASFixed)0)
#define fixedOne ((ASFixed)0x00010000)
#define Int32ToFixed(i) ((ASFixed)((ASInt32)(i) << 16))
// Rounded in 64 bits: adding the half to a value near the top of the range
// would overflow 32.
#define FixedRoundToInt32(f) ((ASInt32)(((ASInt64)(f) + 0x8000) >> 16))

// A number as a fixed-point value, rounded to the nearest and held within
// the range a fixed value can carry (not-a-number gives 0). Every
// conversion to fixed goes through here, because a number read from a file
// can be of any size and converting one out of range is undefined.
// Rounds half away from zero, as std::round, without a library call: the
// word finder converts every character's box through here.
inline ASFixed FixedFromDouble(double v) {
  if (!(v == v)) return 0;
  double f = v * 65536.0;
  if (f >= 2147483647.0) return static_cast<ASFixed>(0x7FFFFFFF);
  if (f <= -2147483648.0) return static_cast<ASFixed>(0x80000000u);
  long long i = static_cast<long long>(f);   // toward zero; in range here
  double rest = f - static_cast<double>(i);  // exact
  if (rest >= 0.5) ++i;
  else if (rest <= -0.5) --i;
  if (i > 0x7FFFFFFFLL) i = 0x7FFFFFFFLL;
  return static_cast<ASFixed>(i);
}

struct ASFixedPoint {
  ASFixed h, v;
};
struct ASFixedRect {
  ASFixed left, top, right, bottom;
};
struct ASFixedMatrix {
  ASFixed a, b, c, d, h, v;
};
struct ASFixedQuad {
  ASFixedPoint tl, tr, bl, br;
};

// Opaque handles. Each points at an object that lives inside the host.
typedef struct _t_ASTextRec* ASText;
typedef const struct _t_ASTextRec* ASConstText;
typedef struct _t_ASCabinetRec* ASCab;
typedef const struct _t_ASCabinetRec* ASConstCab;
typedef struct _t_ASPathNameRec* ASPathName;
typedef struct _t_ASFileSysRec* ASFileSys;
typedef struct _t_ASStmRec* ASStm;
typedef ASInt32 ASFile;  // the host hands out files as small numbers
typedef struct _t_ASExtensionRec* ASExtension;

// A host callback is a procedure pointer with its type erased.
typedef void (*ASCallback)(void);
#define ASCallbackCreateProto(type, proc) ((type)(proc))

// A host function table: an array of procedure pointers indexed by selector.
typedef ASCallback HFTEntry;
typedef const HFTEntry* HFT;
#define HFT_ERROR_NO_VERSION ((ASVersion)0xFFFFFFFF)

// Encodings for host text.
typedef ASInt32 ASHostEncoding;
#define kASRomanHostEncoding ((ASHostEncoding)0)
#define kASUTF8HostEncoding ((ASHostEncoding)65001)
typedef enum {
  kUTF16BigEndian = 0,
  kUTF16HostEndian = 1,
  kUTF8 = 2,
  kUCS4BigEndian = 3,
  kUCS4HostEndian = 4
} ASUnicodeFormat;
typedef ASInt32 ASScript;
#define kASRomanScript ((ASScript)0)
#define kASEUnicodeScript ((ASScript)-1)

// Cabinet entry types.
typedef enum {
  kASValueUnknown = -1,
  kASValueBool = 0,
  kASValueInteger,
  kASValueAtom,
  kASValueDouble,
  kASValueString,
  kASValueText,
  kASValueBinary,
  kASValuePointer,
  kASValueCabinet,
  kASValueNull
} ASCabValueType;

// How ASCabMunge changes a cabinet with the keys of another.
typedef enum {
  kASMungeRemove = 0,         // remove the keys that the key cabinet holds
  kASMungeRemoveUnknown,      // remove the keys that the key cabinet does not hold
  kASMungeRemoveDefaults,     // remove the entries equal to the key cabinet's
  kASMungeRemoveBadPointers,  // (kept for the interface; nothing to do here)
  kASMungeCopy,               // copy every entry of the key cabinet in
  // 5 is not an action of this host.
  kASMungeCopyOnlyNew = 6  // copy the entries whose keys are not yet present
} ASCabMungeAction;

typedef void (*ASCabPointerDestroyProc)(void* ptr);
typedef ASBool (*ASCabEnumProc)(ASConstCab theCab, const char* theKey, ASCabValueType itsType, void* clientData);

// File modes for ASFileSysOpenFile.
#define ASFILE_READ ((ASFileMode)1)
#define ASFILE_WRITE ((ASFileMode)2)
#define ASFILE_CREATE ((ASFileMode)4)
#define ASFILE_SERIAL ((ASFileMode)8)
#define ASFILE_LOCAL ((ASFileMode)16)

typedef struct {
  ASInt16 year, month, date, hour, minute, second, millisecond, day, gmtOffset;
} ASTimeRec;

typedef enum { kASFileSysFile = 0, kASFileSysFolder = 1, kASFileSysUnknown = -1 } ASFileSysItemType;

typedef struct _t_ASFileSysItemPropsRec {
  ASSize_t size;  // set by the caller to sizeof the record
  ASBool isThere;
  ASInt32 type;  // ASFileSysItemType
  ASBool isHidden;
  ASBool isReadOnly;
  ASBool creationDateKnown;
  ASTimeRec creationDate;
  ASBool modDateKnown;
  ASTimeRec modDate;
  ASUns32 fileSizeHigh;
  ASUns32 fileSizeLow;
  ASInt32 folderSize;  // number of items in a folder, -1 when not counted
} ASFileSysItemPropsRec, *ASFileSysItemProps;
