#include "automation/SequenceFiles.h"

#include <fcntl.h>
#include <unistd.h>

// The parser's header brings <iostream> for stream operators we never use;
// its static object would set up the standard streams and the classic
// locale whenever the module is opened, at every start. The declarations it
// needs are in <istream> and <ostream>; with the GNU library, <iostream>'s
// own body is skipped (elsewhere it is read as usual).
#include <istream>
#include <ostream>
#define _GLIBCXX_IOSTREAM 1
#include <tinyxml.h>
#undef _GLIBCXX_IOSTREAM

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "win/FsPath.h"
#include "win/Unicode.h"

namespace {

// The most bytes of an item's value that are read.
constexpr size_t kMaxItemValueBytes = 1000000;

// An attribute as the file holds it (UTF-8), empty when absent.
CStringA AttributeBytes(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return CStringA(value ? value : "");
}

// Type names are compared exactly: "Integer" is no type.
int ItemTypeCode(const char* type) {
  static const struct {
    const char* name;
    int code;
  } kTypes[] = {
      {"boolean", kSequItemBoolean}, {"text", kSequItemText},     {"integer", kSequItemInteger},
      {"double", kSequItemDouble},   {"string", kSequItemString}, {"atom", kSequItemAtom},
      {"null", kSequItemNull},       {"binary", kSequItemBinary},
  };
  if (!type) return kSequItemNone;
  for (const auto& t : kTypes)
    if (std::strcmp(type, t.name) == 0) return t.code;
  return kSequItemNone;
}

// The leading decimal number of the text (blanks and a sign accepted, the
// first other character ends it). False when it does not fit in 32 bits: a
// value the sequence's author never meant must not become another one.
bool ParseSequenceInt(const char* text, ASInt32& value) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > 2147483648ll) return false;
  }
  if (!negative && magnitude > INT_MAX) return false;
  value = static_cast<ASInt32>(negative ? -magnitude : magnitude);
  return true;
}

// The leading number of the text; false for one too large for a double.
bool ParseSequenceDouble(const char* text, double& value) {
  errno = 0;
  double parsed = std::strtod(text, nullptr);
  if (!std::isfinite(parsed) || (errno == ERANGE && std::fabs(parsed) > 1.0)) return false;
  value = parsed;
  return true;
}

// RFC 4648 Base64; every character outside the alphabet, '=' too, is
// skipped. The buffer is host memory of the text's length plus 16 bytes,
// which the cabinet takes over.
void* DecodeSequenceBase64(const CStringA& text, ASTArraySize& size) {
  int length = text.GetLength();
  auto* out = static_cast<unsigned char*>(ASmalloc(static_cast<ASSize_t>(length) + 16));
  size_t n = 0;
  unsigned acc = 0;
  int bits = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[n++] = static_cast<unsigned char>(acc >> bits);
    }
  }
  size = static_cast<ASTArraySize>(n);
  return out;
}

// The first bytes of a value, cut at a character boundary.
std::string CutUtf8(const char* value, size_t limit) {
  size_t n = std::strlen(value);
  if (n <= limit) return std::string(value, n);
  while (limit > 0 && (static_cast<unsigned char>(value[limit]) & 0xC0) == 0x80) --limit;
  return std::string(value, limit);
}

bool ParseSequenceItems(const TiXmlElement* element, CSEQUItemW& item, CStringW& error, int depth);

bool ParseSequenceItem(const TiXmlElement* element, CSEQUItemW& item, CStringW& error) {
  item.m_name = AttributeBytes(element, "name");
  const char* value = element->Attribute("value");
  std::string bytes = CutUtf8(value ? value : "", kMaxItemValueBytes);
  item.m_value = bytes.c_str();
  item.m_type = ItemTypeCode(element->Attribute("type"));
  const char* text = bytes.c_str();
  bool inRange = true;
  if (item.m_type == kSequItemInteger && *text) {
    ASInt32 unused = 0;
    inRange = ParseSequenceInt(text, unused);
  } else if (item.m_type == kSequItemDouble && *text) {
    double unused = 0;
    inRange = ParseSequenceDouble(text, unused);
  }
  if (!inRange) {
    // The value and the key are the file's bytes, said in the message.
    error.Format(u"The value \"%s\" of item \"%s\" is out of range.",
                 ToWide(CStringA(CutUtf8(text, 64).c_str())).GetString(), ToWide(item.m_name).GetString());
    return false;
  }
  return true;
}

void StoreChild(CSEQUItemW& parent, std::unique_ptr<CSEQUItemW> child) {
  CStringA key = child->m_name;
  parent.m_children[key] = std::move(child);
}

// Depth is bounded by the nesting check made before parsing.
bool ParseSequenceItems(const TiXmlElement* element, CSEQUItemW& item, CStringW& error, int depth) {
  if (depth > kMaxSequenceNesting) return false;
  item.m_name = AttributeBytes(element, "name");
  item.m_type = kSequItemContainer;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    auto sub = std::make_unique<CSEQUItemW>();
    if (std::strcmp(child->Value(), "Items") == 0) {
      if (!ParseSequenceItems(child, *sub, error, depth + 1)) return false;
    } else if (std::strcmp(child->Value(), "Item") == 0) {
      if (!ParseSequenceItem(child, *sub, error)) return false;
    } else {
      continue;
    }
    StoreChild(item, std::move(sub));
  }
  return true;
}

bool ParseSequenceCommand(const TiXmlElement* element, CSEQUCommand& command, CStringW& error) {
  command.m_name = AttributeBytes(element, "name");
  command.m_name.TrimRight(" \t");
  const char* pause = element->Attribute("pauseBefore");
  const char* prompt = element->Attribute("promptUser");
  command.m_pauseBefore = pause && std::strcmp(pause, "true") == 0;
  command.m_promptUser = prompt && std::strcmp(prompt, "true") == 0;
  // Several Items elements merge into the one root item.
  for (const TiXmlElement* child = element->FirstChildElement("Items"); child;
       child = child->NextSiblingElement("Items")) {
    if (!ParseSequenceItems(child, command.m_root, error, 1)) return false;
  }
  return true;
}

bool ParseSequenceGroup(const TiXmlElement* element, CSEQUWorkflow& workflow, CStringW& error) {
  auto group = std::make_unique<CSEQUGroup>();
  group->m_label = AttributeBytes(element, "label");
  for (const TiXmlElement* child = element->FirstChildElement("Command"); child;
       child = child->NextSiblingElement("Command")) {
    auto command = std::make_unique<CSEQUCommand>();
    command->m_groupLabel = group->m_label;
    if (!ParseSequenceCommand(child, *command, error)) return false;
    group->m_commands.push_back(std::move(command));
  }
  if (!group->m_commands.empty()) workflow.m_groups.push_back(std::move(group));
  return true;
}

void ParseSequenceSources(const TiXmlElement* element, CSEQUWorkflow& workflow) {
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    CSEQUInput input;
    input.m_path = AttributeBytes(child, "path");
    if (input.m_path.IsEmpty()) continue;
    input.m_isFolder = std::strcmp(child->Value(), "Folder") == 0;
    workflow.m_inputs.push_back(input);
  }
}

void WriteItemToCab(const CSEQUItemW& item, ASCab cab) {
  const char* key = item.m_name.GetString();
  // Host strings, atoms, numbers and base64 data go on as the file holds
  // them; only a text value is the host's wide text.
  const CStringA& bytes = item.m_value;
  switch (item.m_type) {
    case kSequItemBoolean: ASCabPutBool(cab, key, bytes.CompareNoCase("true") == 0); break;
    case kSequItemText: CabPutText(key, cab, ToWide(bytes).GetString()); break;
    case kSequItemInteger: {
      ASInt32 value = 0;
      if (!bytes.IsEmpty() && ParseSequenceInt(bytes.GetString(), value)) ASCabPutInt(cab, key, value);
      break;
    }
    case kSequItemDouble: {
      double value = 0;
      if (!bytes.IsEmpty() && ParseSequenceDouble(bytes.GetString(), value)) ASCabPutDouble(cab, key, value);
      break;
    }
    case kSequItemString: CabPutHostString(cab, key, bytes.GetString()); break;
    case kSequItemAtom: ASCabPutAtom(cab, key, ASAtomFromString(bytes.GetString())); break;
    case kSequItemNull: ASCabPutNull(cab, key); break;
    case kSequItemBinary: {
      ASTArraySize size = 0;
      void* blob = DecodeSequenceBase64(bytes, size);
      ASCabPutBinary(cab, key, blob, size);
      break;
    }
    default: break;
  }
}

// Depth is bounded by the nesting check made before parsing.
void WriteItemsToCab(const CSEQUItemW& container, ASCab cab) {
  for (const auto& [name, child] : container.m_children) {
    if (!child->m_children.empty() || child->m_type == kSequItemContainer) {
      ASCab sub = ASCabNew();
      WriteItemsToCab(*child, sub);
      ASCabPutCab(cab, child->m_name.GetString(), sub);
    } else {
      WriteItemToCab(*child, cab);
    }
  }
}

void WriteCommandParams(const CSEQUCommand& command, ASCab params) { WriteItemsToCab(command.m_root, params); }

bool ReadWholeFile(const CStringW& path, std::string& text, CStringW& error) {
  // A FIFO or a device is refused with its reason, never waited on, and a
  // file past the limit is not read.
  std::string why;
  switch (ReadSmallFile(FsPathFromWin(path), static_cast<size_t>(kMaxSequenceFileBytes), text, &why)) {
    case SmallFileRead::Read: return true;
    // The reason is the platform's text.
    case SmallFileRead::NotRegular: error = u"The file " + ToWide(CStringA(why.c_str())); return false;
    case SmallFileRead::TooLarge: error = u"The file is too large for a sequence."; return false;
    case SmallFileRead::Missing:
    case SmallFileRead::Failed: break;
  }
  error = u"Failed to open file";
  return false;
}

}  // namespace

void CSEQUWorkflow::Clear() {
  m_groups.clear();
  m_inputs.clear();
}

int XmlNestingDepth(const std::string& text, int limit) {
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  const size_t n = text.size();
  auto skipPast = [&](const char* end) {
    size_t at = text.find(end, i);
    i = at == std::string::npos ? n : at + std::strlen(end);
  };
  while (i < n && deepest <= limit) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      i += 4;
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      i += 9;
      skipPast("]]>");
    } else if (text.compare(i, 2, "<?") == 0) {
      // The parser may end one at its first '>' and read on from there as
      // markup; ending at the same place never counts less than it sees.
      i += 2;
      skipPast(">");
    } else if (text.compare(i, 2, "<!") == 0) {
      i += 2;
      skipPast(">");
    } else if (text.compare(i, 2, "</") == 0) {
      i += 2;
      skipPast(">");
      if (depth > 0) --depth;
    } else {
      // A start tag: step over quoted attribute values, which may hold '>'.
      ++i;
      char quote = 0;
      bool selfClosing = false;
      for (; i < n; ++i) {
        char c = text[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          selfClosing = text[i - 1] == '/';
          ++i;
          break;
        }
      }
      if (!selfClosing && ++depth > deepest) deepest = depth;
      else if (selfClosing && depth + 1 > deepest) deepest = depth + 1;
    }
  }
  return deepest;
}

bool LoadSequenceCab(CAcrobatCab& target, const CStringW& path) {
  target.Release();
  if (path.IsEmpty()) return false;
  ASFileSys fs = ASGetDefaultFileSys();
  HostCab cab;
  bool failed = false;
  DURING
    HostPath hostPath(fs, ToHostPath(path.GetString()));
    ASFile opened = 0;
    ASErrorCode openError = ASFileSysOpenFile(fs, hostPath.get(), ASFILE_READ, &opened);
    // Raised so that the report below names why the open failed.
    if (openError != 0) ASRaise(openError);
    HostFile file(opened);
    HostStm stm(ASFileStmRdOpen(file.get(), 0));
    if (stm) cab.reset(ASCabReadFromStream(stm.get()));
    HANDLER
    failed = true;
    ReportHostException();
  END_HANDLER
  if (failed || !cab) return false;
  target.Attach(cab.release());
  return true;
}

bool LoadSequenceXMLText(CSEQUWorkflow& workflow, const std::string& text) {
  workflow.Clear();
  workflow.m_errorText.Empty();
  // The parser recurses once per level: a deeply nested file would exhaust
  // the stack before it could say anything.
  if (XmlNestingDepth(text, kMaxSequenceNesting) > kMaxSequenceNesting) {
    workflow.m_errorText.Format(u"Elements are nested deeper than %d levels.", kMaxSequenceNesting);
    return false;
  }
  // The parser steps over a whole UTF-8 sequence once it has seen its
  // first byte, even past the end of the text: a file that ends inside one
  // (or holds a zero byte inside one) would make it read on beyond its
  // buffer. Only well-formed UTF-8 without zero bytes reaches it, so every
  // sequence it steps over lies inside the text.
  for (size_t i = 0; i < text.size();) {
    const win::unicode::Decoded c = win::unicode::DecodeUtf8(text, i);
    if (!c.valid || c.cp == 0) {
      workflow.m_errorText.Format(u"The file is not UTF-8 text: byte %llu is %s.",
                                  static_cast<unsigned long long>(i) + 1,
                                  c.cp == 0 ? u"zero" : u"not part of a valid UTF-8 character");
      return false;
    }
    i += c.units;
  }
  // And it reads a few bytes ahead of where it stands (a byte-order mark,
  // a sequence's length): zero bytes after the text's own end keep even a
  // step the check above missed inside this buffer, and stop it there.
  constexpr size_t kEndPadding = 8;
  std::string padded;
  padded.reserve(text.size() + kEndPadding);
  padded.assign(text);
  padded.append(kEndPadding, '\0');
  // Made and deleted through the parser's own functions (its constructor,
  // its virtual destructor), so that the module refers to no data of the
  // parser's library: the library is opened when a sequence is first read.
  std::unique_ptr<TiXmlNode> made(new TiXmlDocument);
  TiXmlDocument& doc = static_cast<TiXmlDocument&>(*made);
  doc.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) {
    // The parser's description, narrow.
    workflow.m_errorText = ToWide(doc.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root || std::strcmp(root->Value(), "Workflow") != 0) return false;
  workflow.m_title = AttributeBytes(root, "title");
  workflow.m_description = AttributeBytes(root, "description");
  CStringW error;
  for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (std::strcmp(child->Value(), "Sources") == 0) {
      ParseSequenceSources(child, workflow);
    } else if (std::strcmp(child->Value(), "Group") == 0) {
      if (!ParseSequenceGroup(child, workflow, error)) {
        workflow.Clear();
        workflow.m_errorText = error;
        return false;
      }
    }
  }
  return !workflow.m_groups.empty();
}

bool LoadSequenceXML(CSEQUWorkflow& workflow, const CStringW& path) {
  workflow.Clear();
  workflow.m_errorText.Empty();
  std::string text;
  if (path.IsEmpty() || !ReadWholeFile(path, text, workflow.m_errorText)) return false;
  return LoadSequenceXMLText(workflow, text);
}

bool ConvertSequenceToCab(const CSEQUWorkflow& workflow, CAcrobatCab& target) {
  ASCab commands = ASCabNew();
  ASCab root = ASCabNew();
  target.Attach(root);
  int counter = 0;
  for (const auto& group : workflow.m_groups) {
    for (const auto& command : group->m_commands) {
      ASCab entry = ASCabNew();
      ASCab params = ASCabNew();
      WriteCommandParams(*command, params);
      ASCabPutCab(entry, "Params", params);
      const ASAtom handler = ASAtomFromString(command->m_name.GetString());
      ASCabPutAtom(entry, "HandlerName", handler);
      CabPutText("Title", entry, AtomText(handler));
      ASCab config = ASCabNew();
      ASCabPutInt(config, "UIPolicy", 3);
      ASCabPutCab(entry, "Config", config);
      char key[16];
      std::snprintf(key, sizeof key, "%d", counter++);
      ASCabPutCab(commands, key, entry);
    }
  }
  ASCabPutCab(root, "Commands", commands);

  ASCab input = ASCabNew();
  ASInt32 variation = kInputAskUser;
  if (!workflow.m_inputs.empty()) variation = workflow.m_inputs.front().m_isFolder ? kInputFolder : kInputListedFiles;
  ASCabPutInt(input, "FileVariation", variation);
  ASCab paths = ASCabNew();
  for (size_t i = 0; i < workflow.m_inputs.size(); ++i) {
    const CSEQUInput& in = workflow.m_inputs[i];
    ASCab entry = ASCabNew();
    ASCabPutAtom(entry, "FS", ASAtomFromString("DOS"));
    CabPutText("DIText", entry, ToWide(in.m_path));
    CabPutHostString(entry, "DI", in.m_path.GetString());
    char key[16];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
    ASCabPutCab(paths, key, entry);
  }
  ASCabPutCab(input, "PreselectedFilesPaths", paths);
  ASCabPutCab(root, "Input", input);

  ASCab output = ASCabNew();
  ASCabPutInt(output, "FileVariation", kOutputNotSaved);
  ASCabPutCab(root, "Output", output);
  return true;
}

bool LoadSequenceFile(CAcrobatCab& target, const CStringW& path, CStringW* errorText) {
  if (errorText) errorText->Empty();
  if (LoadSequenceCab(target, path)) return true;
  CSEQUWorkflow workflow;
  if (!LoadSequenceXML(workflow, path)) {
    if (errorText) *errorText = workflow.m_errorText;
    return false;
  }
  return ConvertSequenceToCab(workflow, target);
}
