// How output file names are described: one component of a name
// (CFileNamePart), one clean-up rule applied to a finished name
// (CFileRenameRule), and the naming settings of a split or a merge by name
// that bundle the folder, the base name, the automatic prefix, the parts
// and the rules (CFileNamingSettings). All three are plain values that
// save themselves into host cabinets and load themselves from them.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/LookupTable.h"
#include "document/TextQuery.h"
#include "mfc/Collections.h"
#include "split/FileRenameRule.h"

// Kinds of name parts (CFileNamePart::FileConstructionMode).
enum {
  NamePartNumber = 0,
  NamePartLetter = 1,
  NamePartPageRange = 2,
  NamePartPageLabel = 3,
  NamePartTextFromArea = 4,
  NamePartTextBySearch = 5,
  NamePartCustomText = 6,
  NamePartOriginalFilename = 7,
  NamePartRule = 8,
  NamePartLookup = 9
};

// Automatic prefixes in front of the base name
// (CFileNamingSettings::FileAutoPrefix); GetFilenamePrefixName gives each
// its display name.
enum {
  AutoPrefixNone = 0,
  AutoPrefixInputFilename = 1,
  AutoPrefixTodaysDate = 2,
  AutoPrefixDocumentTitle = 3,
  AutoPrefixDocumentAuthor = 4,
  AutoPrefixCreationDate = 5,
  AutoPrefixDateDayMonthYear = 6,
  AutoPrefixDateMonthYear = 7,
  AutoPrefixDateYear = 8,
  AutoPrefixUserName = 9,
  AutoPrefixComputerName = 10,
  AutoPrefixDateAndTime = 11,
  AutoPrefixPageCount = 12,
  AutoPrefixCounter = 13,
  AutoPrefixBatesRange = 14,
  AutoPrefixFirstBatesNumber = 15,
  AutoPrefixPaddedCounter = 16,
  AutoPrefixLast = AutoPrefixPaddedCounter
};

// How deep rule parts may nest children inside children. Deeper levels of
// a settings file are not read, so a crafted file cannot exhaust the stack.
constexpr int kMaxNamePartDepth = 16;

class CFileNamePart;
typedef CArray<CFileNamePart, const CFileNamePart&> CFileNamePartArray;

class CFileNamePart {
 public:
  CFileNamePart();
  CFileNamePart(const CFileNamePart& other);
  CFileNamePart& operator=(const CFileNamePart& other);
  ~CFileNamePart();

  void Copy(const CFileNamePart& other);
  // The part as a settings description names it: GetDescriptionW's text,
  // but shorter for a search with a custom format and for a rule.
  CStringW GetDescription() const;
  // The part as the naming list shows it.
  CStringW GetDescriptionW() const;
  bool SaveToCab(ASCab cab) const;
  // depth counts the rule parts above this one (0 for a top-level part).
  bool LoadFromCab(ASConstCab cab, int depth = 0);
  // The key of the first stored setting that differs from the other's (its
  // search's and children's included), or nullptr when all agree.
  const char* FirstDifferentSetting(const CFileNamePart& other) const;

  int FileConstructionMode = NamePartNumber;
  // Area of kind 4 in points from the top-left corner of the page's crop
  // box, y growing downwards.
  ASFixedRect PageRect{0, 0, 0, 0};
  int StartingNumber = 1;
  int IncrementBy = 1;
  int NumPadWithZeroes = 0;
  bool AddSpaceInFront = false;
  CTextQuery SearchQuery;
  CStringW CustomTextW;
  int PageNumber = 0;
  CFileNamePartArray Childs;
  CLookupTable LookupTable;
  bool ReplaceMissingValues = false;
  CStringW MissingValuesText;
};

bool SaveNamePartsToCab(const CFileNamePartArray& parts, ASCab cab);
bool LoadNamePartsFromCab(CFileNamePartArray& parts, ASConstCab cab, int depth = 0);

class CFileNamingSettings {
 public:
  CFileNamingSettings();
  void SetDefaults();
  bool GetNamePart(int index, CFileNamePart& part) const;
  bool ApplyRenameRules(CStringW& text) const;
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);

  bool UseInputFolder = false;
  bool OverwriteExistingFiles = true;
  CStringW OutputFolder;
  CStringW BaseFilename;
  int FileAutoPrefix = AutoPrefixInputFilename;
  bool CreateFolders = false;
  bool UseParentBookmarkTitles = false;
  bool UseBookmarkTitlesToNameFiles = true;
  int PageNumber = 0;
  int TextCase = 0;
  int MaxLength = 100;
  bool RemoveNonAlphaNumericChars = false;
  bool UseRenamingRules = false;
  CFileRenameRuleArray RenameRules;
  CFileNamePartArray NameParts;
};

// Display names of the automatic prefixes and of the separator kinds.
CStringW GetFilenamePrefixName(int prefix);
CStringW GetSeparatorTypeName(int type);
