// What the portfolio extraction asks of a document beyond the wrapper's
// own surface: whether it holds embedded files, and a host copy of it.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatDoc;

// The document's "EmbeddedFiles" name tree is valid; false without document.
bool HasEmbeddedFiles(CAcrobatDoc& doc);
// The host copies the document to the file (its changes saved into the
// copy); the caller releases the returned host path. None without
// document or on a host error.
ASPathName SaveWithParams(CAcrobatDoc& doc, const CStringW& path);
