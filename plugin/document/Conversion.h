// Files of other formats turned into documents through the host's
// converters or the built-in text route, documents exported through the
// host's from-PDF converters, and the PDF header test.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "document/AcrobatDoc.h"
#include "mfc/Collections.h"

// What a converter enumeration looks for and what it found.
struct ConverterSearch {
  CAcrobatDoc* m_doc = nullptr;  // receives (to PDF) or supplies (from PDF) the document
  CStringW m_path;               // the source file (to PDF) or the output file (from PDF)
  CStringW m_extension;          // wanted extension, without the dot
  CStringA m_uniqueId;           // wanted converter; empty: chosen by extension
  bool m_done = false;           // a converter succeeded
  bool m_claimed = false;        // a converter took the file on (and may have failed)
};

// A fallback of "txt" lays out as text a file of an extension that no
// converter claims, when it holds text; a file that a converter of its
// extension took on and could not read (an image cut short, bytes named
// as an image) is no text either, and fails.
bool ConvertFileToPdfW(CAcrobatDoc& doc, const CStringW& path, const char16_t* fallbackExtension,
                       const CStringArrayW& excludedExtensions);

// The built-in route for plain text files: pages of at most 62 lines of at
// most 80 characters. FALSE when the file cannot be opened or is not ANSI.
bool ConvertTextFileToPdf(CAcrobatDoc& doc, const CStringW& path, const ASFixedRect& mediaBox);

bool GetToPdfConverterExtensions(CStringArrayW& extensions);
bool GetFileFilterExtensions(const AVFileFilterRec* filter, CStringArrayW& extensions);

// Enumeration procedures: 1 goes on, 0 stops.
ASBool ToPdfConverterProc(AVConversionToPDFHandler handler, AVConversionEnumProcData data);
ASBool FromPdfConverterProc(AVConversionFromPDFHandler handler, AVConversionEnumProcData data);

// True when the file starts with "%PDF-1.", "%XRXbegin" or "%!PS-Adobe".
bool DetectFileTypeByHeader(const CStringW& path);
bool IsPdfFile(const CStringW& path);

// True when the extension (without dot) is one that is never converted.
bool IsNeverConvertedExtension(const CStringW& extension);

AVDoc OpenDocumentInViewer(const CStringW& path);
bool ShowFileInViewer(const CStringW& path);

CosObj GetActionDictEntry(PDAction action, const char* key);
