// The host function tables as the plug-in calls them.
//
// Each table is a versioned array of procedure pointers that the plug-in
// imports by name at its handshake; the entries are called through inline
// wrappers that carry the host interface's names. The selector numbers are
// this project's own: the host and the plug-in share the entry lists under
// tables/.
#pragma once
#include "ASExcept.h"
#include "ASTypes.h"
#include "AVCommandTypes.h"
#include "AVTypes.h"
#include "PDActionTypes.h"
#include "PDBookmarkTypes.h"
#include "PDETypes.h"
#include "PDPageTypes.h"
#include "PDTypes.h"

// The tables in the order the host lists them.
#define FOLINAR_HFT_TABLES(X) \
  X(Core)                     \
  X(AcroSupport)              \
  X(Cos)                      \
  X(PDModel)                  \
  X(PDFEditWrite)             \
  X(PDFEditRead)              \
  X(PDSysFont)                \
  X(PagePDEContent)           \
  X(AcroView)                 \
  X(PDSWrite)                 \
  X(PDSRead)                  \
  X(Win)                      \
  X(ASExtra)                  \
  X(PDMetadata)               \
  X(Forms)

#ifndef FOLINAR_HOST_SIDE
#define HFT_TABLE Core
#define HFT_INC "tables/Core.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE AcroSupport
#define HFT_INC "tables/AcroSupport.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE Cos
#define HFT_INC "tables/Cos.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDModel
#define HFT_INC "tables/PDModel.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDFEditWrite
#define HFT_INC "tables/PDFEditWrite.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDFEditRead
#define HFT_INC "tables/PDFEditRead.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDSysFont
#define HFT_INC "tables/PDSysFont.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PagePDEContent
#define HFT_INC "tables/PagePDEContent.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE AcroView
#define HFT_INC "tables/AcroView.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDSWrite
#define HFT_INC "tables/PDSWrite.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDSRead
#define HFT_INC "tables/PDSRead.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE Win
#define HFT_INC "tables/Win.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE ASExtra
#define HFT_INC "tables/ASExtra.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE PDMetadata
#define HFT_INC "tables/PDMetadata.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#define HFT_TABLE Forms
#define HFT_INC "tables/Forms.inc"
#include "HFTDeclare.h"
#undef HFT_TABLE
#undef HFT_INC
#endif  // FOLINAR_HOST_SIDE
