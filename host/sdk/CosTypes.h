// Cos (low-level PDF object) types of the host's plug-in interface.
#pragma once
#include "ASTypes.h"

typedef struct _t_CosDocRec* CosDoc;
typedef ASInt32 CosID;
typedef ASInt32 CosGeneration;

// A Cos object is a small value: the host's handle of the object and the
// Cos document it belongs to. Copy it freely; compare with CosObjEqual. The
// null object has no handle.
struct CosObj {
  void* objRef;
  CosDoc docRef;
};

typedef ASInt32 CosType;
#define CosNull ((CosType)0)
#define CosInteger ((CosType)1)
#define CosFixed ((CosType)2)
#define CosReal CosFixed
#define CosBoolean ((CosType)3)
#define CosName ((CosType)4)
#define CosString ((CosType)5)
#define CosDict ((CosType)6)
#define CosArray ((CosType)7)
#define CosStream ((CosType)8)

// Called for each entry of a dictionary (key, value) or item of an array
// (item, null); answering false stops the enumeration.
typedef ASBool (*CosObjEnumProc)(CosObj obj, CosObj value, void* clientData);

// How CosStreamOpenStm reads a stream.
typedef ASInt32 CosStreamOpenMode;
#define cosOpenRaw ((CosStreamOpenMode)0)         // the stored bytes, still encrypted
#define cosOpenUnfiltered ((CosStreamOpenMode)1)  // the stored bytes, decrypted, still encoded
#define cosOpenFiltered ((CosStreamOpenMode)2)    // the decoded data

// How CosNewStream takes its data (the decodeSource argument).
#define cosStreamDataEncoded ((ASBool)0)  // the source bytes are stored as they are
#define cosStreamDataDecoded ((ASBool)1)  // the source bytes are encoded with the dictionary's filters
