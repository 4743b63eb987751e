// Document-model types of the host's plug-in interface.
#pragma once
#include "ASTypes.h"
#include "CosTypes.h"

typedef struct _t_PDDocRec* PDDoc;
typedef struct _t_PDPageRec* PDPage;
typedef struct _t_ProgressMonitorRec* ProgressMonitor;
typedef ASBool (*PDAuthProc)(PDDoc pdDoc);

// How PDDocSave writes a document.
typedef ASUns32 PDSaveFlags;
#define PDSaveIncremental ((PDSaveFlags)0x00)
#define PDSaveFull ((PDSaveFlags)0x01)
#define PDSaveCopy ((PDSaveFlags)0x02)
#define PDSaveLinearized ((PDSaveFlags)0x04)
#define PDSaveWithPSHeader ((PDSaveFlags)0x08)
#define PDSaveBinaryOK ((PDSaveFlags)0x10)
#define PDSaveCollectGarbage ((PDSaveFlags)0x20)
#define PDSaveForceIncremental ((PDSaveFlags)0x40)
#define PDSaveKeepModDate ((PDSaveFlags)0x80)

// Document flags.
#define PDDocNeedsSave 0x0001
#define PDDocRequiresFullSave 0x0002
#define PDDocIsModified 0x0004
#define PDDocDeleteOnClose 0x0008
#define PDDocWasRepaired 0x0010
#define PDDocNewMajorVersion 0x0020
#define PDDocNewMinorVersion 0x0040
#define PDDocOldVersion 0x0080
#define PDDocSuppressErrors 0x0100
#define PDDocIsEmbedded 0x0200
#define PDDocIsLinearized 0x0400
#define PDDocIsOptimized 0x0800

// Page rotation in degrees: 0, 90, 180 or 270.
typedef ASInt16 PDRotate;

// Permission requests (PDDocPermRequest): what is asked about, what for,
// and the answer (0 granted).
typedef ASInt32 PDPermReqObj;
#define PDPermReqObjDoc ((PDPermReqObj)1)
#define PDPermReqObjPage ((PDPermReqObj)2)
#define PDPermReqObjLink ((PDPermReqObj)3)
#define PDPermReqObjBookmark ((PDPermReqObj)4)
#define PDPermReqObjThumbnail ((PDPermReqObj)5)
#define PDPermReqObjAnnot ((PDPermReqObj)6)
#define PDPermReqObjForm ((PDPermReqObj)7)
#define PDPermReqObjSignature ((PDPermReqObj)8)
typedef ASInt32 PDPermReqOpr;
#define PDPermReqOprAll ((PDPermReqOpr)0)
#define PDPermReqOprCreate ((PDPermReqOpr)1)
#define PDPermReqOprDelete ((PDPermReqOpr)2)
#define PDPermReqOprModify ((PDPermReqOpr)3)
#define PDPermReqOprCopy ((PDPermReqOpr)4)
#define PDPermReqOprAccessible ((PDPermReqOpr)5)
#define PDPermReqOprSelect ((PDPermReqOpr)6)
#define PDPermReqOprOpen ((PDPermReqOpr)7)
#define PDPermReqOprSecure ((PDPermReqOpr)8)
#define PDPermReqOprPrintHigh ((PDPermReqOpr)9)
#define PDPermReqOprPrintLow ((PDPermReqOpr)10)
#define PDPermReqOprFillIn ((PDPermReqOpr)11)
#define PDPermReqOprRotate ((PDPermReqOpr)12)
#define PDPermReqOprCrop ((PDPermReqOpr)13)
#define PDPermReqOprSummarize ((PDPermReqOpr)14)
#define PDPermReqOprInsert ((PDPermReqOpr)15)
#define PDPermReqOprReplace ((PDPermReqOpr)16)
#define PDPermReqOprReorder ((PDPermReqOpr)17)
#define PDPermReqOprFullSave ((PDPermReqOpr)18)
#define PDPermReqOprImport ((PDPermReqOpr)19)
#define PDPermReqOprExport ((PDPermReqOpr)20)
// Taking pages out of a document into another one.
#define PDPermReqOprExtractPages ((PDPermReqOpr)21)
typedef ASInt32 PDPermReqStatus;
#define PDPermReqGranted ((PDPermReqStatus)0)
#define PDPermReqDenied ((PDPermReqStatus)-1)
#define PDPermReqUnknownObject ((PDPermReqStatus)-2)
#define PDPermReqUnknownOperation ((PDPermReqStatus)-3)

// The record of PDDocSaveWithParams. size is set by the caller.
typedef struct _t_PDDocSaveParams {
  ASSize_t size;
  ASPathName newPath;
  ASFileSys fileSys;
  PDSaveFlags saveFlags;
  ProgressMonitor mon;
  void* monClientData;
  ASInt16 major;  // PDF version to write; 0 keeps the document's
  ASInt16 minor;
  ASUns32 saveFlags2;
} PDDocSaveParamsRec, *PDDocSaveParams;

// The record of PDDocCopyToFile. size is set by the caller.
typedef struct _t_PDDocCopyParams {
  ASSize_t size;
  ASPathName newPath;
  ASFileSys fileSys;
  ProgressMonitor progMon;
  void* progMonData;
  void* cancelProc;
  void* cancelProcData;
  ASBool saveChanges;
} PDDocCopyParamsRec, *PDDocCopyParams;

// A name tree (names to values, sorted), and a page label: Cos objects
// underneath.
typedef CosObj PDNameTree;
typedef CosObj PDPageLabel;

// A view destination: a destination array (page, fit type and its numbers)
// or a dictionary holding one under "D".
typedef CosObj PDViewDestination;
#define PDViewDestNULL ((ASFixed)0x80000000)

// Host-encoding translation buffers (PDXlateToPDFDocEncEx, PDXlateToHostEx).
#define kPDXlateUseUnicode ((ASBool)1)

// A form field of the Forms table: its Cos dictionary underneath.
typedef CosObj AFPDField;
// AFPDFieldGetFlags: 1 the field flags ("Ff"), 0 the widget annotation flags ("F").
#define Field_flags ((ASInt16)1)
#define Annot_flags ((ASInt16)0)

// The host's progress monitor: callbacks called with their client data;
// any may be missing.
struct _t_ProgressMonitorRec {
  ASSize_t size;
  void (*beginOperation)(void* clientData);
  void (*endOperation)(void* clientData);
  void (*setDuration)(ASInt32 duration, void* clientData);
  void (*setCurrValue)(ASInt32 currValue, void* clientData);
  ASInt32 (*getDuration)(void* clientData);
  ASInt32 (*getCurrValue)(void* clientData);
  void (*setText)(ASText text, void* clientData);
};

// Page positions of the page operations: before the first page, after the
// last page.
#define PDBeforeFirstPage ((ASInt32)-1)
#define PDLastPage ((ASInt32)-2)

// What PDDocInsertPages brings along besides the pages.
#define PDInsertBookmarks ((ASUns16)0x0001)
#define PDInsertThreads ((ASUns16)0x0002)
#define PDInsertAll ((ASUns16)0x1000)

// How a document opens: the catalog's "PageMode".
typedef ASInt32 PDPageMode;
#define PDDontCare ((PDPageMode)0)
#define PDUseNone ((PDPageMode)1)
#define PDUseThumbs ((PDPageMode)2)
#define PDUseBookmarks ((PDPageMode)3)
#define PDFullScreen ((PDPageMode)4)
