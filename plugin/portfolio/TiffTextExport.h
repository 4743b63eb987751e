// Extracted PDFs handed to litigation-support tools: every page as a
// one-page PDF, a TIFF image and a text file, described by Summation and
// Opticon load files, a conversion report and linked-file lists.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CPortfolioExtractor;

bool ExportToTiffAndText(CPortfolioExtractor& extractor, const CStringArrayW& files, ProgressMonitor monitor,
                         void* monitorData);
bool ExportDocumentPages(CPortfolioExtractor& extractor, const CStringW& source, const CStringW& outputFolder,
                         const CStringW& prefix, CStringArrayW& allPagePdfs, CStringArrayW& tiffFiles,
                         CStringArrayW& textFiles, CStringArrayW& batesTexts);
// The name of a page file: prefix + name + "_Page_P" + extension, without
// commas (they separate load-file fields that cannot be quoted) and within
// 255 bytes (the name part is cut).
CStringW PageFileName(const CStringW& prefix, const CStringW& name, int page, const char16_t* extension);

// The merged document as one TIFF in run output folder + "TIFF\\", split
// into the page files its page list names; with CreateTiffLoadFile the
// list is written.
bool ExportMergedToTiff(CPortfolioExtractor& extractor, const CStringW& mergedPath, const CStringW& runOutputFolder);
// The merged document as plain text in run output folder + "TEXT\\".
bool ExportMergedToText(CPortfolioExtractor& extractor, const CStringW& mergedPath, const CStringW& runOutputFolder);
// Writes each page of a multi-page TIFF to a file of its own (raw strips
// copied, nothing decoded); the number of pages written, -1 when the
// input cannot be read.
int SplitTiffPages(const CStringW& input, const CStringArrayW& outputs);
