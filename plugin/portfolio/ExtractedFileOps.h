// Small operations on the files an extraction produced: placeholders,
// stripping links and attachments, records from files on disk, the
// modify check and the report item of a merge message.
#pragma once

#include "base/CString.h"
#include "common/TextFile.h"
#include "portfolio/EmbeddedFileInfo.h"

class CPortfolioExtractor;

// A one-page Letter PDF telling why the attachment is not there; the path
// is made unique first and handed back. True when saved.
bool CreateUnconvertiblePlaceholder(CPortfolioExtractor& extractor, const CEmbeddedFileInfo& record, CStringW& path);
bool CreateUnusablePlaceholder(CPortfolioExtractor& extractor, const CEmbeddedFileInfo& record, CStringW& path);
bool RemoveLinksAndAttachmentsFromFile(const CStringW& path);
// Path, digest, full 64-bit size and dates of a file (a folder: the path only).
bool FillEmbeddedFileInfoFromFile(const CStringW& path, CEmbeddedFileInfo& record);
bool CanModifyPdfFile(const CStringW& path);
// The message callback of the run's merge: "<li>text</li>", escaped.
void WriteMergeMessageItem(const CStringW* message, CTextFileWrite* report);
