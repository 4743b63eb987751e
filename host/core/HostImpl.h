// The host's implementations of its function-table entries. Every entry of
// every list under sdk/tables/ has a definition hostimpl::<name> somewhere
// in the host library; a missing one is a link error.
#pragma once
#define FOLINAR_HOST_SIDE 1
#include "HostAPI.h"

namespace hostimpl {
#define HFT_PROC(ret, name, params, args) ret name params;
#include "tables/ASExtra.inc"
#include "tables/AcroSupport.inc"
#include "tables/AcroView.inc"
#include "tables/Core.inc"
#include "tables/Cos.inc"
#include "tables/Forms.inc"
#include "tables/PDFEditRead.inc"
#include "tables/PDFEditWrite.inc"
#include "tables/PDMetadata.inc"
#include "tables/PDModel.inc"
#include "tables/PDSRead.inc"
#include "tables/PDSWrite.inc"
#include "tables/PDSysFont.inc"
#include "tables/PagePDEContent.inc"
#include "tables/Win.inc"
#undef HFT_PROC
}  // namespace hostimpl
