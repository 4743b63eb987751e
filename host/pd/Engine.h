// The PDF engine behind the host's document model.
#pragma once
#include <string>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "core/HostCore.h"
#include "core/HostImpl.h"

struct _t_PDDocRec {
  pdf_document* doc = nullptr;
  std::string path;  // file-system path of the file it was opened from or last saved to
  ASInt32 flags = 0;
};

namespace host {

// The one engine context of the host thread.
fz_context* Engine();

// The engine's message for the last error or warning it reported, for logs.
std::string LastEngineMessage();

// Translates the engine error just caught into a host error code.
ASErrorCode EngineErrorCode(fz_context* ctx, ASErrorCode fallback);

}  // namespace host
