// The extraction run: every input's embedded files extracted, expanded,
// renamed and processed, with its reports, an optional merge of what it
// produced and the exports of that; once for all inputs, or once per input
// into a folder of its own with a summary. And the listing of a set of
// portfolios' entries without extracting them.
#pragma once

#include "base/CString.h"

class CPortfolioExtractor;

// True when the run completed without a host error and without a failed
// merge; with ProcessSeparately, the result of ExtractPortfoliosSeparately.
bool ExtractPortfolios(CPortfolioExtractor& extractor);
// One sub-run per input into OutputFolder + its name; true only when every
// sub-run succeeded. A cancel in one sub-run ends the whole job.
bool ExtractPortfoliosSeparately(CPortfolioExtractor& extractor);
// The report's closing line for a run that took that many seconds: the
// hours counted whole, a run of a day and more included.
CStringW ProcessingTimeLine(long long seconds);
// "CoverPage.htm" of the job in the output folder and its PDF.
bool WriteCoverPage(CPortfolioExtractor& extractor);
// The log lines and report lines that open one input's part of the run.
void WriteInputHeader(CPortfolioExtractor& extractor, const CStringW& inputPath);

// The entries of every input listed in ListingFile (XML spreadsheet for an
// ".xml" path, comma-separated otherwise); FileCount counts them. False
// when there is no path, the path is one of the inputs, or it cannot be
// written; `failure` then says which, naming the file and the reason.
bool ExportPortfolioListing(CPortfolioExtractor& extractor, CStringW* failure = nullptr);
