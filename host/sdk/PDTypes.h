// Document-model types of the host's plug-in interface.
#pragma once
#include "ASTypes.h"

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
