// What the menu procedures ask of a document beyond the wrapper's own
// surface: a survey of its first pages' content, and a save to a temporary
// file.
#pragma once

#include "HostAPI.h"

class CAcrobatDoc;

// Over the first maxPages pages: pages read, with text, without images.
// False without document.
bool SurveyPageContent(CAcrobatDoc& doc, int maxPages, int& pagesRead, int& pagesWithText, int& pagesWithoutImages);
// A new host path on the default file system holding the saved document,
// which the caller releases; none when the save failed.
ASPathName SaveToTempFile(CAcrobatDoc& doc);
