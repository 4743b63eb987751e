// New names on disk for extracted files: built from their field values
// and/or a number prefix that shows the nesting of attachments. Records
// follow every move.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "portfolio/EmbeddedFiles.h"

class CPortfolioExtractor;
class CAttachmentRenameOptions;

bool RenameExtractedFiles(CPortfolioExtractor& extractor, CEmbeddedFileList& records,
                          const CAttachmentRenameOptions& options, bool firstLevel, ProgressMonitor monitor,
                          void* monitorData);
// Renames the record's file (and, when asked, its attachments' files) by
// field values; true when the record's own file moved.
bool RenameByFields(CEmbeddedFileInfo& record, const CEmbeddedFileInfo& parent, const CAttachmentRenameOptions& options,
                    int maxNameLength, bool firstLevel, CStringW& newPath);
// A part of the name pattern: "<Field>" gives the field's value (a date
// reformatted), anything else stays as it is.
CStringW GetNameTokenValue(const CStringW& part, const CEmbeddedFileInfo& record, const CEmbeddedFileInfo& parent,
                           bool inherit, int dateFormat);
bool NumberExtractedFiles(CEmbeddedFileList& records, const CAttachmentRenameOptions& options, bool firstLevel,
                          int parentNumber);
