#include "split/SplitOutputSettings.h"

#include "common/CabinetAccess.h"

const char16_t kDefaultPreprocessingScript[] =
    u"/* This script is going to be executed on the input document prior to splitting */\n"
    u"/* Please enter Acrobat JavaScript code below */\n";

CSplitOutputSettings::CSplitOutputSettings() : PreprocessingScript(kDefaultPreprocessingScript), WSHLanguage("VBScript") {}

bool CSplitOutputSettings::SaveToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  ASCabPutBool(cab, "Linearize", Linearize);
  ASCabPutBool(cab, "RemovePageLabels", RemovePageLabels);
  ASCabPutBool(cab, "TransferBookmarks", TransferBookmarks);
  ASCabPutBool(cab, "UpdateLinks", UpdateLinks);
  ASCabPutBool(cab, "CreateHTMLIndex", CreateHTMLIndex);
  ASCabPutBool(cab, "CreateCoverPage", CreateCoverPage);
  ASCabPutBool(cab, "PreserveFileVersion", PreserveFileVersion);
  ASCabPutInt(cab, "HTMLIndexNaming", HTMLIndexNaming);
  ASCabPutBool(cab, "OpenOutputDocumentsInViewer", OpenOutputDocumentsInViewer);
  ASCabPutInt(cab, "EqualPagesNumber", EqualPagesNumber);
  ASCabPutInt(cab, "StartBookmarkLevel", StartBookmarkLevel);
  ASCabPutInt(cab, "EndBookmarkLevel", EndBookmarkLevel);
  ASCabPutInt(cab, "SeparatorType", SeparatorType);
  ASCab separator = ASCabNew();
  SeparatorQuery.SaveToCab(separator);
  ASCabPutCab(cab, "SeparatorQuery", separator);
  ASCab textChange = ASCabNew();
  TextChangeQuery.SaveToCab(textChange);
  ASCabPutCab(cab, "TextChangeQuery", textChange);
  ASCabPutInt(cab, "BlankImageThreshold", BlankImageThreshold);
  ASCabPutInt(cab, "MaxAllowedFileSize", MaxAllowedFileSize);
  ASCabPutBool(cab, "ExtractNPagesPerDocument", ExtractNPagesPerDocument);
  ASCabPutInt(cab, "MaxPagesPerDocument", MaxPagesPerDocument);
  ASCabPutBool(cab, "PadToEvenNumberOfPages", PadToEvenNumberOfPages);
  ASCabPutBool(cab, "DeletFirstPage", DeletFirstPage);
  ASCabPutBool(cab, "DeleteLastPage", DeleteLastPage);
  ASCabPutBool(cab, "DeleteNonLocalBookmarks", DeleteNonLocalBookmarks);
  CabPutTextA("JavaScriptCode", cab, JavaScriptCode);
  ASCabPutBool(cab, "ExecuteCode", ExecuteCode);
  CabPutText("PreprocessingScript", cab, PreprocessingScript);
  ASCabPutBool(cab, "ApplyPreprocessingScript", ApplyPreprocessingScript);
  ASCabPutBool(cab, "UseDocumentSpecificSettings", UseDocumentSpecificSettings);
  ASCab profiles = ASCabNew();
  int count = static_cast<int>(DocumentSpecificRules.GetSize());
  ASCabPutInt(profiles, "Count", count);
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("Item%d", i);
    DocumentSpecificRules[i].SaveToSubCab(key, profiles);
  }
  ASCabPutCab(cab, "Profiles", profiles);
  ASCabPutBool(cab, "AllowDuplicateSplitPages", AllowDuplicateSplitPages);
  CabPutTextA("WSHCode", cab, WSHCode);
  CabPutTextA("WSHLanguage", cab, WSHLanguage);
  ASCabPutBool(cab, "ExecuteWHS", ExecuteWHS);
  CabPutTextA("CoverDocumentPath", cab, CoverDocumentPath);
  ASCabPutBool(cab, "InsertCoverDocument", InsertCoverDocument);
  CabPutTextA("AppendDocumentPath", cab, AppendDocumentPath);
  ASCabPutBool(cab, "AppendDocument", AppendDocument);
  ASCabPutBool(cab, "ExcludePages", ExcludePages);
  ExcludePageRanges.SaveToSubCab(cab, "ExcludePageRanges");
  return true;
}

bool CSplitOutputSettings::LoadFromCab(ASConstCab cab) {
  Linearize = ASCabGetBool(cab, "Linearize", false);
  RemovePageLabels = ASCabGetBool(cab, "RemovePageLabels", false);
  TransferBookmarks = ASCabGetBool(cab, "TransferBookmarks", false);
  UpdateLinks = ASCabGetBool(cab, "UpdateLinks", false);
  CreateHTMLIndex = ASCabGetBool(cab, "CreateHTMLIndex", false);
  CreateCoverPage = ASCabGetBool(cab, "CreateCoverPage", false);
  PreserveFileVersion = ASCabGetBool(cab, "PreserveFileVersion", false);
  HTMLIndexNaming = ASCabGetInt(cab, "HTMLIndexNaming", 0);
  OpenOutputDocumentsInViewer = ASCabGetBool(cab, "OpenOutputDocumentsInViewer", false);
  EqualPagesNumber = ASCabGetInt(cab, "EqualPagesNumber", 1);
  StartBookmarkLevel = ASCabGetInt(cab, "StartBookmarkLevel", 1);
  EndBookmarkLevel = ASCabGetInt(cab, "EndBookmarkLevel", 1);
  SeparatorType = ASCabGetInt(cab, "SeparatorType", 0);
  if (ASConstCab query = ASCabGetCab(cab, "SeparatorQuery")) SeparatorQuery.LoadFromCab(query);
  if (ASConstCab query = ASCabGetCab(cab, "TextChangeQuery")) TextChangeQuery.LoadFromCab(query);
  BlankImageThreshold = ASCabGetInt(cab, "BlankImageThreshold", 40);
  MaxAllowedFileSize = ASCabGetInt(cab, "MaxAllowedFileSize", 2000000);
  ExtractNPagesPerDocument = ASCabGetBool(cab, "ExtractNPagesPerDocument", false);
  MaxPagesPerDocument = ASCabGetInt(cab, "MaxPagesPerDocument", 1);
  PadToEvenNumberOfPages = ASCabGetBool(cab, "PadToEvenNumberOfPages", false);
  DeletFirstPage = ASCabGetBool(cab, "DeletFirstPage", false);
  DeleteLastPage = ASCabGetBool(cab, "DeleteLastPage", false);
  DeleteNonLocalBookmarks = ASCabGetBool(cab, "DeleteNonLocalBookmarks", true);
  CabGetString(JavaScriptCode, "JavaScriptCode", cab);
  ExecuteCode = ASCabGetBool(cab, "ExecuteCode", false);
  CabGetText(PreprocessingScript, "PreprocessingScript", cab, kDefaultPreprocessingScript);
  ApplyPreprocessingScript = ASCabGetBool(cab, "ApplyPreprocessingScript", false);
  UseDocumentSpecificSettings = ASCabGetBool(cab, "UseDocumentSpecificSettings", false);
  DocumentSpecificRules.RemoveAll();
  if (ASConstCab profiles = ASCabGetCab(cab, "Profiles")) {
    // A damaged count reads no more items than the cabinet holds.
    int count = ASCabGetInt(profiles, "Count", 0);
    if (count > ASCabNumEntries(profiles)) count = ASCabNumEntries(profiles);
    for (int i = 0; i < count; ++i) {
      CStringA key;
      key.Format("Item%d", i);
      CTextSearchRule rule;
      rule.Reset();
      if (rule.LoadFromSubCab(key, profiles)) DocumentSpecificRules.Add(rule);
    }
  }
  AllowDuplicateSplitPages = ASCabGetBool(cab, "AllowDuplicateSplitPages", false);
  CabGetString(WSHCode, "WSHCode", cab);
  CabGetString(WSHLanguage, "WSHLanguage", cab, "VBScript");
  ExecuteWHS = ASCabGetBool(cab, "ExecuteWHS", false);
  CabGetString(CoverDocumentPath, "CoverDocumentPath", cab);
  InsertCoverDocument = ASCabGetBool(cab, "InsertCoverDocument", false);
  CabGetString(AppendDocumentPath, "AppendDocumentPath", cab);
  AppendDocument = ASCabGetBool(cab, "AppendDocument", false);
  ExcludePages = ASCabGetBool(cab, "ExcludePages", false);
  ExcludePageRanges.LoadFromSubCab(cab, "ExcludePageRanges");
  return true;
}
