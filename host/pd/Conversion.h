// The engine side of the host's file converters: other formats to new
// documents, documents to TIFF images and plain text.
#pragma once
#include <string>

#include "core/HostImpl.h"

namespace host {

// A new document made of the pages the engine lays out for a file it reads
// as the given kind ("png", "tif", "html", ... : the engine's own names).
// Raises a host error when the file is missing, damaged or has no page.
PDDoc ConvertFileWithEngine(const std::string& path, const std::string& kind);

// A new document from a plain text file: UTF-8 (with or without byte-order
// mark), UTF-16 with byte-order mark, or else Windows Latin-1 bytes; laid
// out on US Letter pages in a fixed-pitch font, long lines wrapped.
PDDoc ConvertTextFileWithEngine(const std::string& path);

// Opens a PDF file the converter produced elsewhere as a new document held
// in memory, so that the file may be removed afterwards.
PDDoc LoadPdfIntoMemory(const std::string& path);

// Every page rendered at the resolution (pixels per inch) into one TIFF
// file, a page per image directory. The file is written whole or not at
// all: a failure leaves no file behind.
void WriteDocumentAsTiff(PDDoc doc, const std::string& path, int dpi);

// The text of every page, in reading order, as UTF-8; each page ends with a
// form feed. Written whole or not at all.
void WriteDocumentAsText(PDDoc doc, const std::string& path);

}  // namespace host
