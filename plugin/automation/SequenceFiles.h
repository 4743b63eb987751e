// Host batch-sequence files, read in both of their forms: a cabinet written
// in the host's cabinet stream format, and the XML form whose root element
// is `Workflow`. The XML form is read into a tree of records and converted
// into the cabinet layout, so that the sequence player only ever sees
// cabinets. Sequence files are read, never written.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostAPI.h"
#include "automation/AcrobatCab.h"
#include "base/CString.h"

// The growable array the sequence records keep their lists in.
template <typename T>
using OCArray = std::vector<T>;

// Where a sequence takes its input files from ("FileVariation" of "Input").
enum : int {
  kInputListedFiles = 0,
  kInputFolder = 1,
  kInputAskUser = 2,
};

// Where a sequence puts its outputs ("FileVariation" of "Output").
enum : int {
  kOutputPreselectedFolder = 0,
  kOutputChosenFolder = 1,
  kOutputInputFileFolder = 2,
  kOutputNotSaved = 3,
};

// Item type codes of the XML form, by the `type` attribute.
enum : int {
  kSequItemNone = 0,
  kSequItemBoolean = 1,
  kSequItemText = 2,
  kSequItemInteger = 3,
  kSequItemDouble = 4,
  kSequItemContainer = 5,
  kSequItemString = 6,
  kSequItemAtom = 7,
  kSequItemNull = 8,
  kSequItemBinary = 9,
};

// Elements nested deeper than this are refused before the XML parser sees
// the file (it recurses once per level); it is also the deepest a cabinet
// stream may nest its groups.
constexpr int kMaxSequenceNesting = 64;
// Sequence files larger than this are refused unread.
constexpr long long kMaxSequenceFileBytes = 64ll << 20;

class CSEQUItemW {
 public:
  CSEQUItemW() = default;
  CSEQUItemW(const CSEQUItemW&) = delete;
  CSEQUItemW& operator=(const CSEQUItemW&) = delete;

  CStringA m_name;
  CStringA m_value;  // UTF-8, as the file holds it
  int m_type = kSequItemNone;
  // By name (a cabinet key); a later child of the same name replaces an
  // earlier one.
  std::map<CStringA, std::unique_ptr<CSEQUItemW>> m_children;
};

struct CSEQUInput {
  CStringA m_path;
  bool m_isFolder = false;
};

class CSEQUCommand {
 public:
  CStringA m_name;
  CStringA m_groupLabel;
  bool m_pauseBefore = false;  // read, never used
  bool m_promptUser = false;   // read, never used
  CSEQUItemW m_root;           // container of the command's parameters

  CSEQUCommand() { m_root.m_type = kSequItemContainer; }
};

class CSEQUGroup {
 public:
  CStringA m_label;
  OCArray<std::unique_ptr<CSEQUCommand>> m_commands;
};

class CSEQUWorkflow {
 public:
  CSEQUWorkflow() = default;
  CSEQUWorkflow(const CSEQUWorkflow&) = delete;
  CSEQUWorkflow& operator=(const CSEQUWorkflow&) = delete;

  // Deletes all groups with their commands and items; empties the inputs.
  void Clear();

  CStringA m_title;
  CStringA m_description;
  OCArray<CSEQUInput> m_inputs;
  OCArray<std::unique_ptr<CSEQUGroup>> m_groups;
  // Why the last load failed, when the parser (or the checks before and
  // after it) could say; empty otherwise.
  CStringW m_errorText;
};

// The cabinet form: true when the file was read as a cabinet, which the
// target then holds. Any failure reports the host's error and leaves the
// target empty.
bool LoadSequenceCab(CAcrobatCab& target, const CStringW& path);
// The XML form: true when at least one group with a command was read.
bool LoadSequenceXML(CSEQUWorkflow& workflow, const CStringW& path);
// As LoadSequenceXML, from text in memory.
bool LoadSequenceXMLText(CSEQUWorkflow& workflow, const std::string& text);
// Builds the cabinet layout of the workflow into the target; always true.
bool ConvertSequenceToCab(const CSEQUWorkflow& workflow, CAcrobatCab& target);

// Both forms in the order the command mode tries them: the cabinet form,
// then the XML form converted. False when the file is in neither; the
// parser's description of an XML failure (when it gave one) is left in
// errorText.
bool LoadSequenceFile(CAcrobatCab& target, const CStringW& path, CStringW* errorText = nullptr);

// The deepest element nesting of XML text, counted without building a tree
// (comments, processing instructions, declarations, CDATA sections and
// quoted attribute values are stepped over); stops counting, and answers
// the depth reached, once it passes limit.
int XmlNestingDepth(const std::string& text, int limit);
