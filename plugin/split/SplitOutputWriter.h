// Writing the output documents of a split: each output is built page range
// by page range from the input, given its watermarks, padding, links, cover
// page, bookmarks and document information, its deletions, cover and
// appended documents, its script and security, and saved. Problems that do
// not stop an output go to the input document's message log, which the
// split error log writes out.
#pragma once

#include <functional>

#include "HostAPI.h"
#include "document/PageRanges.h"

class CAcrobatDoc;
class CSecuritySettings;
class CSplitOutputSettings;

// Writes every output in list order; false when the user cancelled or an
// output failed (the outputs written before stay on disk, later ones are
// not written). Pages and links are taken from pageSource, the input
// itself or a working copy of it whose links were given named
// destinations; everything else is read from the input.
// naming.name, when given, gives output i its file name; it is called in
// list order, each output just before it is written, so that the first
// output is on disk before the last is named. Bookmarks and links that
// lead into other outputs need their names, so with those all are named
// first, promised: the names may then never change. An output named
// without promise whose name another run took before it was placed is
// given another by naming.nameAgain and written again. The outputs a stopped
// run never reached are left without a name. naming.placed, when given,
// is told of output i once it is whole under its name.
// A cancel (the user's, or a stop signal) sets `cancelled` and is no
// failure: nothing is logged of it, and the outputs written stay.
struct SplitOutputNaming {
  std::function<void(int index, bool promised)> name;
  std::function<void(int index)> nameAgain;
  std::function<void(int index)> placed;
};
bool WriteSplitDocuments(CAcrobatDoc& input, CGroupOfPageRangesArray& outputs, const CSplitOutputSettings& settings,
                         const CSecuritySettings& security, CAcrobatDoc* pageSource = nullptr,
                         const SplitOutputNaming& naming = {}, bool* cancelled = nullptr);

// The names one output is given at most, one after the other, when other
// runs keep taking them first.
constexpr int kNamesTriedForOneOutput = 100;

// Builds and saves output `index` under its file name; copyTagged false
// skips the copy of tagged bookmarks (the input has none). With nameTaken
// given, a save refused because a file was placed under the name first
// sets it and is not logged.
bool CreateSplitPartDocument(CAcrobatDoc& input, int index, const CGroupOfPageRangesArray& outputs,
                             const CSplitOutputSettings& settings, const CSecuritySettings& security,
                             CAcrobatDoc& pageSource, ProgressMonitor monitor, bool copyTagged = true,
                             bool* nameTaken = nullptr);

// The script put before the output script: the output's path and file name
// as two string variables, their backslashes, quotes and line breaks
// escaped.
CStringW MakeOutputScriptHeader(const CStringW& path);

// The language text with each "%d" replaced by the next number in turn;
// any other '%' stays as it is, so a text from a language file can never
// read arguments that are not there.
CStringW FormatCounts(const CStringW& text, const int* numbers, int count);
