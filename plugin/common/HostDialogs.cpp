// The host's open and choose-folder dialogs as the plug-in's dialogs use
// them.
#include <cstring>

#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/SystemUtils.h"

// Descriptions and patterns alternate, each field closed by '|', which is the form
// BuildHostFileFilters splits.
const char16_t kHostPdfFilter[] = u"PDF Document (*.pdf)|*.pdf; *.pdf|All Files (*.*)|*.*||";
const char16_t kPlatformPdfFilter[] = u"PDF Documents (*.pdf)|*.pdf|All Files (*.*)|*.*||";

namespace {

// Makes a new host text that the caller must destroy; null text gives an empty one.
ASText TextOf(const char16_t* text) {
  return ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text ? text : u""), kUTF16HostEndian);
}

// Copies the characters out, so the result stays usable after the host text is destroyed.
CStringW WideOf(ASConstText text) {
  const ASUTF16Val* units = ASTextGetUnicode(text);
  return CStringW(units ? reinterpret_cast<const char16_t*>(units) : u"");
}

}  // namespace

// Turns "description|pattern|" pairs into the host's filter records. The list, its records and
// their texts are host allocations that go back through FreeHostFileFilters with the same count.
// Without a complete pair the result is null and count is 0.
AVFileFilterRec** BuildHostFileFilters(const char16_t* filterText, AVArraySize& count) {
  count = 0;
  CStringW text(filterText ? filterText : u"");
  std::vector<CStringW> fields;
  int start = 0;
  // Only text closed by a '|' becomes a field, so a filter must end in a bar: "A|*.a" yields the
  // single field "A" and therefore no record. "A|*.a|B|*.b||" yields five fields, the last one
  // empty, and so two pairs.
  for (int bar = text.Find(u'|'); bar >= 0; bar = text.Find(u'|', start)) {
    fields.push_back(text.Mid(start, bar - start));
    start = bar + 1;
  }
  std::vector<AVFileFilterRec*> records;
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i].IsEmpty()) break;  // the closing "||"
    std::vector<CStringW> parts;
    CStringW pattern = fields[i + 1];
    int from = 0;
    // The loop has no condition because the piece after the last ';' must be taken too; even a
    // pattern without ';' gives one part.
    for (int semi = pattern.Find(u';');; semi = pattern.Find(u';', from)) {
      parts.push_back(semi < 0 ? pattern.Mid(from) : pattern.Mid(from, semi - from));
      if (semi < 0) break;
      from = semi + 1;
    }
    auto* record = static_cast<AVFileFilterRec*>(ASmalloc(sizeof(AVFileFilterRec)));
    std::memset(record, 0, sizeof *record);
    record->filterDescription = TextOf(fields[i]);
    record->fileDescs = static_cast<AVFileDescRec*>(ASmalloc(sizeof(AVFileDescRec) * parts.size()));
    std::memset(record->fileDescs, 0, sizeof(AVFileDescRec) * parts.size());
    record->numFileDescs = static_cast<AVArraySize>(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
      CStringW extension = parts[p];
      // The host wants bare extensions: "*.pdf" becomes "pdf" and "*.*" becomes "*".
      extension.Replace(u"*.", u"");
      CStringA narrow = ToNarrow(extension);
      // At most 31 bytes, so the text stays terminated, cut at a character.
      narrow = narrow.Left(static_cast<int>(sizeof record->fileDescs[p].extension) - 1);
      std::memcpy(record->fileDescs[p].extension, static_cast<const char*>(narrow),
                  static_cast<size_t>(narrow.GetLength()));
    }
    records.push_back(record);
  }
  if (records.empty()) return nullptr;
  auto* list = static_cast<AVFileFilterRec**>(ASmalloc(sizeof(AVFileFilterRec*) * records.size()));
  std::copy(records.begin(), records.end(), list);
  count = static_cast<AVArraySize>(records.size());
  return list;
}

// Undoes BuildHostFileFilters from the inside out: each record's text and extension array go
// before the record, and the list goes last. A null list is accepted.
void FreeHostFileFilters(AVFileFilterRec** filters, AVArraySize count) {
  if (!filters) return;
  for (AVArraySize i = 0; i < count; ++i) {
    if (!filters[i]) continue;
    HostTextOwner description(filters[i]->filterDescription);
    ASfree(filters[i]->fileDescs);
    ASfree(filters[i]);
  }
  ASfree(filters);
}

// Fills paths with the display form of each chosen file. The earlier contents are dropped first,
// so a cancelled dialog leaves the array empty and returns false.
bool HostOpenFilesDialog(const char16_t* title, CStringArrayW& paths, const char16_t* filterText,
                         const char16_t* initialFolder, bool severalFiles) {
  paths.RemoveAll();
  AVOpenSaveDialogParamsRec params;
  std::memset(&params, 0, sizeof params);
  params.size = sizeof params;
  // These owners and the filter list are declared outside the guarded block, because params only
  // borrows their pointers and the list must still be reachable for freeing after a raise.
  HostTextOwner windowTitle;
  HostPath initialPath;
  AVArraySize filterCount = 0;
  AVFileFilterRec** filters = nullptr;
  DURING
    windowTitle.reset(TextOf(title));
    params.windowTitle = windowTitle.get();
    ASFileSys initialFileSys = nullptr;
    // ToHostPath also fills in the file system, so it runs as a statement of its own before the
    // owner is built from both values.
    ASPathName initial = ToHostPath(initialFolder ? initialFolder : u"", &initialFileSys);
    initialPath = HostPath(initialFileSys, initial);
    params.initialFileSys = initialFileSys;
    params.initialPathName = initialPath.get();
    filters = BuildHostFileFilters(filterText, filterCount);
    params.fileFilters = filters;
    params.numFileFilters = filterCount;
    // Without a filter text there are no records, so the host is asked to offer all files instead.
    params.flags = kAVOpenSaveAllowForeignFileSystems | (severalFiles ? kAVOpenSaveAllowMultiple : 0) |
                   ((!filterText || !*filterText) ? kAVOpenSaveAllowAllFlag : 0);
    ASFileSys chosenFileSys = nullptr;
    ASPathName* chosen = nullptr;
    AVArraySize chosenCount = 0;
    if (AVAppOpenDialog(&params, &chosenFileSys, &chosen, &chosenCount, nullptr)) {
      for (AVArraySize i = 0; i < chosenCount; ++i) {
        // Each chosen path is released as its turn ends; the array that held them is freed
        // separately after the loop.
        HostPath chosenPath(chosenFileSys, chosen[i]);
        HostTextOwner display(ASTextNew());
        ASFileSysDisplayASTextFromPath(chosenFileSys, chosenPath.get(), display.get());
        paths.Add(WideOf(display.get()));
      }
      ASfree(chosen);
    }
    HANDLER
    // A dialog that failed chose nothing: no paths, as when cancelled.
  END_HANDLER
  FreeHostFileFilters(filters, filterCount);
  return paths.GetSize() > 0;
}

// On cancel, path keeps its previous value.
bool HostOpenFileDialog(const char16_t* title, CStringW& path, const char16_t* filterText,
                        const char16_t* initialFolder) {
  CStringArrayW paths;
  bool chosen = HostOpenFilesDialog(title, paths, filterText, initialFolder, true);
  if (chosen) path = paths[0];
  return chosen;
}

bool HostOpenPdfFileDialog(const char16_t* title, CStringW& path, const char16_t* initialFolder) {
  return HostOpenFileDialog(title, path, kHostPdfFilter, initialFolder);
}

bool HostOpenPdfFilesDialog(const char16_t* title, CStringArrayW& paths, const char16_t* initialFolder) {
  return HostOpenFilesDialog(title, paths, kHostPdfFilter, initialFolder, true);
}

// The folder is both input and output: it names where the dialog starts and is overwritten only
// once a choice has been made.
bool HostChooseFolderDialog(const char16_t* title, CStringW& folder) {
  AVOpenSaveDialogParamsRec params;
  std::memset(&params, 0, sizeof params);
  params.size = sizeof params;
  HostTextOwner windowTitle;
  HostPath initialPath;
  bool chosen = false;
  DURING
    windowTitle.reset(TextOf(title));
    params.windowTitle = windowTitle.get();
    ASFileSys fileSys = nullptr;
    ASPathName initial = ToHostPath(folder, &fileSys);
    initialPath = HostPath(fileSys, initial);
    params.initialFileSys = fileSys;
    params.initialPathName = initialPath.get();
    ASFileSys chosenFileSys = nullptr;
    ASPathName chosenPath = nullptr;
    if (AVAppChooseFolderDialog(&params, &chosenFileSys, &chosenPath) && chosenPath) {
      HostPath chosenOwner(chosenFileSys, chosenPath);
      HostTextOwner display(ASTextNew());
      ASFileSysDisplayASTextFromPath(chosenFileSys, chosenPath, display.get());
      // The text is copied here while display still owns it, and chosen is set only after that.
      folder = WideOf(display.get());
      chosen = true;
    }
    HANDLER
    chosen = false;
  END_HANDLER
  return chosen;
}
