/*
 * Keeps the settings for automatic renaming in a cabinet, the host's keyed store, and moves them
 * to and from a file. Simple values go through one field table that loading and saving share,
 * while the rename rules and the numbered name parts are handled beside it. The file methods wrap
 * the cabinet ones, and further functions copy the settings, describe them as text and give the
 * path of the settings file.
 */
#include "pageops/AutoRenameSettings.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SettingsFields.h"

namespace {

// Some texts are kept as host strings in the cabinet (byte strings in the
// file, UTF-8): read and written as text here, and only here.
CStringW HostStringText(ASConstCab cab, const char* key) {
  // The host gives null for a missing key, hence the test before the text is converted.
  const char* text = ASCabGetString(cab, key);
  return ToWide(CStringA(text ? text : ""));
}

// A text kept as a host string; missing reads as empty.
struct TextAsHostString {
  struct Default {};
  static void Put(ASCab cab, const char* key, const CStringW& value) { CabPutHostString(cab, key, ToNarrow(value)); }
  static void Get(ASConstCab cab, const char* key, CStringW& value, Default) { value = HostStringText(cab, key); }
};
constexpr settingsfield::Maker<TextAsHostString> TextAsHostStringField{};

CStringA IndexKey(const char* format, int i) {
  CStringA key;
  key.Format(format, i);
  return key;
}

// The output folder is written as "OutputFolderW"; older files keep it as
// narrow text under "OutputFolder", which wins when present.
const auto kAutoRenameFields = std::tuple{
    BoolField("MoveOnSuccess", &CAutoRenameSettings::MoveOnSuccess, false),
    TextField("OutputFolderW", &CAutoRenameSettings::OutputFolder),
    IntField("TextCase", &CAutoRenameSettings::TextCase, 0),
    BoolField("OverwriteExisting", &CAutoRenameSettings::OverwriteExisting, false),
    IntField("MaxFilename", &CAutoRenameSettings::MaxFilename, 100),
    BoolField("UseReplaceRules", &CAutoRenameSettings::UseReplaceRules, false),
    BoolField("ExecuteScript", &CAutoRenameSettings::ExecuteScript, false),
    TextAsHostStringField("Script", &CAutoRenameSettings::Script),
};

}  // namespace

bool CAutoRenameSettings::LoadFromCab(ASConstCab cab) {
  LoadFields(kAutoRenameFields, *this, cab);
  // This has to follow LoadFields, which sets the same member from the newer key and would
  // otherwise overwrite the older text.
  if (ASCabKnown(cab, "OutputFolder")) OutputFolder = HostStringText(cab, "OutputFolder");

  LoadRenameRulesFromCab(RenameRules, cab);

  NameParts.RemoveAll();
  // The parts are numbered from 0 without a stored count, so the first missing or unreadable one
  // ends the list.
  for (int i = 0;; ++i) {
    ASConstCab sub = ASCabGetCab(cab, IndexKey("NamePart%d", i));
    if (!sub) break;
    CFileNamePart part;
    if (!part.LoadFromCab(sub)) break;
    NameParts.Add(part);
  }
  // False means that no name part was loaded; the other settings have been replaced all the same.
  return NameParts.GetSize() > 0;
}

bool CAutoRenameSettings::SaveToCab(ASCab cab) const {
  // Emptying first removes keys that this save does not write again. A leftover "OutputFolder"
  // would win over the new folder on the next load, and surplus name parts would come back after
  // the list got shorter.
  ASCabMakeEmpty(cab);
  for (int i = 0; i < static_cast<int>(NameParts.GetSize()); ++i) {
    HostCab sub(ASCabNew());
    // The put call takes over the sub-cabinet, so it is released from its holder only here; if the
    // part fails to save, the holder still frees it.
    if (NameParts[i].SaveToCab(sub.get())) ASCabPutCab(cab, IndexKey("NamePart%d", i), sub.release());
  }
  SaveFields(kAutoRenameFields, *this, cab);
  SaveRenameRulesToCab(RenameRules, cab);
  return true;
}

bool CAutoRenameSettings::LoadFromFile(const CStringW& path) {
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  // The result is not passed on: true from this method means the file could be read, even when it
  // held no name parts.
  LoadFromCab(cab.get());
  return true;
}

bool CAutoRenameSettings::SaveToFile(const CStringW& path) const {
  HostCab cab(ASCabNew());
  SaveToCab(cab.get());
  return WriteCabToFile(path, cab.get());
}

void CAutoRenameSettings::Copy(const CAutoRenameSettings& other) {
  if (this == &other) return;
  TextCase = other.TextCase;
  RenameRules.Copy(other.RenameRules);
  OverwriteExisting = other.OverwriteExisting;
  MaxFilename = other.MaxFilename;
  UseReplaceRules = other.UseReplaceRules;
  ExecuteScript = other.ExecuteScript;
  Script = other.Script;
  NameParts.Copy(other.NameParts);
  // BatchMode is not in the field table, so it passes between objects here but is not among the
  // fields saved through that table.
  BatchMode = other.BatchMode;
  OutputFolder = other.OutputFolder;
  MoveOnSuccess = other.MoveOnSuccess;
}

bool DescribeRenameSettings(const CAutoRenameSettings& settings, CStringW& text) {
  CStringW line;
  text = u"Settings Description:\n";
  line.Format(u"Maximum file name length: %d (characters)\n", settings.MaxFilename);
  text += line;
  line.Format(u"Number of filenaming components: %d\n", static_cast<int>(settings.NameParts.GetSize()));
  text += line;
  for (INT_PTR i = 0; i < settings.NameParts.GetSize(); ++i) {
    // The text counts from 1, so the part stored as NamePart0 is listed as 1.
    line.Format(u"   %d: %s\n", static_cast<int>(i + 1), settings.NameParts[i].GetDescription().GetString());
    text += line;
  }
  line.Format(u"Number of search and replace rules: %d\n", static_cast<int>(settings.RenameRules.GetSize()));
  text += line;
  for (INT_PTR i = 0; i < settings.RenameRules.GetSize(); ++i) {
    line.Format(u"   %d: %s\n", static_cast<int>(i + 1), settings.RenameRules[i].GetDescription().GetString());
    text += line;
  }
  return true;
}

CStringW GetAutoRenameSettingsPath() {
  CQuirnelApp& app = GetQuirnelApp();
  if (app.GetDataFolder().IsEmpty()) app.SetUpPaths();
  // The name is appended without a separator, so the data folder has to end in one.
  return app.GetDataFolder() + u"AutoRenameFiles.cfg";
}
