// The files a document carries: entries of its "EmbeddedFiles" name tree
// and "FileAttachment" annotations on its pages, listed as records and
// written out into a folder, following PDFs inside extracted PDFs.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/ExtractionLimits.h"

class CAcrobatDoc;

typedef CArray<CEmbeddedFileInfo, const CEmbeddedFileInfo&> CEmbeddedFileList;

// The first part of the document's file identifier as the reports give
// it: two lower-case hexadecimal digits a byte (a byte below 0x10 keeps its
// leading zero, so the text tells every identifier apart), at most 256
// bytes. False without a document; empty when it has no identifier.
bool GetDocumentIdText(CAcrobatDoc& doc, CStringW& id);

// Every name-tree entry, then every file-attachment annotation, with the
// schema's display names applied. False on a host error (what was read
// is still delivered).
bool CollectEmbeddedFiles(CAcrobatDoc& doc, CEmbeddedFileList& out);

// Extracts the entries with the given object numbers (all when the list is
// empty) into the folder, which ends with a separator. With nested, the
// attachments of extracted PDFs follow, within the limits of the run
// (a run of its own when none is given).
bool ExtractAttachments(CAcrobatDoc& doc, const CStringW& folder, bool nested, const CDWordArray& objectNumbers,
                        CEmbeddedFileList& out, CExtractionLimits* limits = nullptr);
// Embedded files written out: all of them, or one by the object number of
// its file specification or annotation.
bool ExtractAllAttachments(CAcrobatDoc& doc, const CStringW& folder, bool nested, CEmbeddedFileList& out,
                           CExtractionLimits* limits = nullptr);
bool ExtractAttachmentByObjectNumber(CAcrobatDoc& doc, unsigned objectNumber, const CStringW& folder, bool makeUnique,
                                     bool nested, CEmbeddedFileInfo& record, CExtractionLimits& limits);
bool ExtractAttachmentObject(CAcrobatDoc& doc, CosObj obj, const CStringW& folder, bool makeUnique, bool nested,
                             CEmbeddedFileInfo& record, CExtractionLimits& limits);
bool ExtractFileAttachmentAnnot(CAcrobatDoc& doc, CosObj annot, const CStringW& folder, bool makeUnique, bool nested,
                                CEmbeddedFileInfo& record, CExtractionLimits& limits);
bool ExtractFileSpec(CAcrobatDoc& doc, CosObj spec, const CStringW& folder, bool makeUnique, bool nested,
                     CEmbeddedFileInfo& record, CExtractionLimits& limits);
// Writes the decoded stream into the folder under the name's text made
// valid. True when the file was written whole.
bool SaveEmbeddedFile(CosObj stream, CosObj nameObj, const CStringW& folder, bool makeUnique,
                      const CStringW& description, CEmbeddedFileInfo& record, bool nested, CExtractionLimits& limits);

bool GetFileSpecInfo(CosObj spec, CEmbeddedFileInfo& record);
bool GetFileAttachmentInfo(CosObj annot, CEmbeddedFileInfo& record);
ASBool ReadEmbeddedFilesEntry(CosObj key, CosObj value, void* list);
bool AddFileAttachmentInfo(CosObj annot, CEmbeddedFileList& list);
ASBool ReadCollectionItemEntry(CosObj key, CosObj value, void* record);

// The digest of the decoded stream; false (empty) for an empty stream, and
// for one that expands past the run's ratio limit.
bool GetEmbeddedStreamMD5(CosObj stream, CStringW& out);
void GetEmbeddedFileParams(CosObj stream, CEmbeddedFileInfo& record);

// A name or string entry as text (a string by the PDF text rules); empty
// for a missing entry or another type.
CStringW GetCosDictText(CosObj dict, const char* key);
// The same of the object itself (a dictionary's key, a field's value).
CStringW CosNameOrStringText(CosObj obj);
