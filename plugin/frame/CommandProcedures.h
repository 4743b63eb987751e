// The procedures behind the plug-in's menu items: each checks that the host
// and the front document allow the operation, shows the operation's
// settings dialog, runs the operation and reports its outcome.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatDoc;

// The host's major version is 5 or above; otherwise the alert is shown and
// false comes back.
bool CheckHostVersion();

// Split document: permissions and page count, the split settings dialog
// (kept in the settings file), the input type, the split of the open
// document or of picked files, and its results.
void SplitDocumentProc(void* clientData);

// Merge into a single document: the merge dialog over the process-wide
// job, its run, and the pages and inputs merged.
void MergeIntoSingleProc(void* clientData);
// Merge corresponding files of several folders / files of similar names:
// the dialog over a copy of the process-wide record, the merge, and its
// results with the remembered choice of opening the report.
void MergeFromFoldersProc(void* clientData);
void MergeSimilarProc(void* clientData);
// Merge with a control file: its jobs run with a report, offered when
// written.
void MergeControlFileProc(void* clientData);
// Merge each sub-folder of a folder into a file of its own.
void MergeSubfoldersProc(void* clientData);
// Merge the files the front document links to (a document is needed).
void MergeLinkedFilesProc(void* clientData);
// Update documents: the update dialog, a confirmation, the run with a
// report in the data folder offered at the end.
void UpdateDocumentsProc(void* clientData);

// Find and delete duplicate pages: document, permission and page count,
// the settings dialog over the process-wide record, the search, the review
// of the pages found and the deletion of the ticked ones, and the reports.
void DeleteDuplicatePagesProc(void* clientData);
// Separate pages of different size: document, permissions and page count,
// the groups of sizes (one size is refused), the settings dialog over the
// process-wide command, the split and its results.
void SeparatePagesBySizeProc(void* clientData);
// Divide pages: the settings dialog over the process-wide record with the
// current page as sample, the division of the front document, and its
// window's panel turned to the page thumbnails.
void DividePagesProc(void* clientData);

// Extract bookmarked pages: permission, the title list over the
// process-wide one, the pages of all or the listed bookmarks copied into a
// new document shown in a window of its own (saved with Save As).
void ExtractBookmarkedPagesProc(void* clientData);
// Delete page ranges: document, page count and permission, the list of
// pages and ranges, their deletion (never of every page) and the count or
// the references that did not resolve.
void DeletePageRangesProc(void* clientData);
// Delete pages by text search: document, page count and permission, the
// search settings over the process-wide record, the search, the review of
// the pages found and the deletion of the ticked ones.
void DeletePagesByTextSearchProc(void* clientData);
// Extract pages by text search: permission, the settings, the search, the
// extract saved (in the output folder, or a temporary file) and shown, and
// only then, when asked, the pages deleted from the source.
void ExtractPagesByTextSearchProc(void* clientData);
// Find and delete blank pages: document, permission and page count, the
// settings dialog over the process-wide choices, the search from the last
// page to the first, the review of the pages found and the deletion of the
// ticked ones (never every page of the document).
void DeleteBlankPagesProc(void* clientData);
// Told of each blank page found: adds it to the page list (a CDWordArray);
// false without a list or when the document has fewer than 2 pages.
bool IsBlankPageCandidate(int page, CAcrobatDoc& document, void* pageList);
// Extract portfolios: input files, an output folder (remembered while the
// host runs), the run, and the offer of its report.
void ExtractPortfoliosProc(void* clientData);
// Export portfolio metadata: input files and a listing file (XML or CSV),
// the export and its counts.
void ExportPortfolioMetadataProc(void* clientData);

// Auto-rename PDF files: the auto-rename dialog over the last-used settings
// (kept in "AutoRenameFiles.cfg"), the files to rename, the review grid of
// their proposed names and, after "Rename", the report.
void AutoRenameProc(void* clientData);

// Watch-folder setup: the job stops, the setup sheet edits it, and it
// starts again unless the new settings do not validate (the reason is
// shown and the job stays stopped).
void WatchFolderSetupProc(void* clientData);

// The help file's contents; the how-to documents of splitting and merging
// in the host's viewer; the tutorial pages of splitting and merging on the
// maker's site; the About box. These need no host version check.
void HelpProc(void* clientData);
void HowToSplitProc(void* clientData);
void HowToMergeProc(void* clientData);
void TutorialsSplitProc(void* clientData);
void TutorialsMergeProc(void* clientData);
void AboutProc(void* clientData);
