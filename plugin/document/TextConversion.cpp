#include "document/TextConversion.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/StringUtils.h"

namespace {

// Reads a stream's decoded data in blocks of 1024 bytes.
std::string ReadStreamData(CosObj stream) {
  std::string data;
  HostStm stm(CosStreamOpenStm(stream, cosOpenFiltered));
  char block[1024];
  for (;;) {
    ASTArraySize got = ASStmRead(block, 1, sizeof block, stm.get());
    if (got > 0) data.append(block, static_cast<size_t>(got));
    if (got < static_cast<ASTArraySize>(sizeof block)) break;
  }
  return data;
}

// The string's bytes, copied in two steps as the host hands them out.
std::string CopyStringBytes(CosObj obj) {
  ASTArraySize n = CosCopyStringValue(obj, nullptr, 0);
  std::vector<char> buffer(static_cast<size_t>(n) + 20, 0);
  CosCopyStringValue(obj, buffer.data(), static_cast<ASTArraySize>(buffer.size()));
  return std::string(buffer.data(), static_cast<size_t>(n));
}

CStringW PDTextToWide(const std::string& bytes) {
  HostTextOwner t(ASTextFromSizedPDText(bytes.data(), static_cast<ASTArraySize>(bytes.size())));
  return ASTextToCString(t.get());
}

// One dump: the ids of the indirect objects it has entered.
struct XmlWalk {
  std::set<ASUns32> visited;
};

// An object as XML at a depth of the walk (the object a caller asked for
// is at depth 1); the walk and the depth travel with it, so one walk never
// sees another's.
bool ObjectToXml(CosObj obj, CStringA& xml, bool expand, const char* key, XmlWalk& walk, int depth);

struct DictEnumData {
  CStringA* children;
  bool expand;
  XmlWalk* walk;
  int depth;
};

ASBool WriteDictEntry(CosObj key, CosObj value, void* clientData) {
  auto* data = static_cast<DictEnumData*>(clientData);
  CStringA keyText;
  CosValueToXmlText(key, keyText);
  CStringA element;
  ObjectToXml(value, element, data->expand, keyText.GetString(), *data->walk, data->depth + 1);
  *data->children += element;
  return true;
}

}  // namespace

ASText CreateASTextA(const CStringA& text) {
  ASText t = ASTextNew();
  ASTextSetEncoded(t, text.GetString(), ASScriptToHostEncoding(kASRomanScript));
  return t;
}

ASText CreateASText(const CStringW& text) {
  ASText t = ASTextNew();
  ASTextSetSizedUnicode(t, text.GetString(), kUTF16HostEndian, text.GetLength() * 2);
  return t;
}

CStringW ASTextToCString(ASConstText text) {
  if (!text) return CStringW();
  const ASUTF16Val* units = ASTextGetUnicode(text);
  return CStringW(units ? units : u"");
}

const char* GetASTextHostString(ASConstText text) {
  if (!text) return nullptr;
  return ASTextGetEncoded(text, ASScriptToHostEncoding(kASRomanScript));
}

namespace {

char* HostBytesToPDText(const char* hostString, ASInt32 n, bool useUnicode, ASInt32& length) {
  ASInt32 size = 4 * n + 16;
  char* buffer = static_cast<char*>(ASmalloc(size));
  if (!buffer) return nullptr;
  std::memset(buffer, 0, size);
  length = PDXlateToPDFDocEncEx(useUnicode, hostString, n, buffer, size);
  if (length > size) length = size;
  return buffer;
}

}  // namespace

char* HostStringToPDText(const char* hostString, bool useUnicode, ASInt32& length) {
  length = 0;
  if (!hostString) return nullptr;
  return HostBytesToPDText(hostString, static_cast<ASInt32>(std::strlen(hostString)), useUnicode, length);
}

// The host's translation takes its own encoding (UTF-8): the text is made
// narrow here, once, for every caller.
char* HostStringToPDText(const CStringW& text, bool useUnicode, ASInt32& length) {
  length = 0;
  const CStringA host = ToNarrow(text);
  return HostBytesToPDText(host.GetString(), static_cast<ASInt32>(std::strlen(host.GetString())), useUnicode, length);
}

char* ToUtf16BEWithBOM(const char16_t* chars, int count, ASInt32& length) {
  if (count < 0) count = 0;
  auto* buffer = static_cast<char*>(ASmalloc(2 * count + 4));
  if (!buffer) {
    length = 0;
    return nullptr;
  }
  buffer[0] = static_cast<char>(0xFE);
  buffer[1] = static_cast<char>(0xFF);
  for (int i = 0; i < count; ++i) {
    buffer[2 + 2 * i] = static_cast<char>(chars[i] >> 8);
    buffer[3 + 2 * i] = static_cast<char>(chars[i] & 0xFF);
  }
  buffer[2 * count + 2] = 0;
  buffer[2 * count + 3] = 0;
  length = 2 * count + 2;
  return buffer;
}

CosObj NewCosTextString(CosDoc doc, const CStringW& text) {
  ASInt32 length = 0;
  char* bytes = ToUtf16BEWithBOM(text.GetString(), text.GetLength(), length);
  CosObj result = CosNewNull();
  DURING
    result = CosNewString(doc, false, bytes, length);
    HANDLER
    ASfree(bytes);
    ASRaise(ERRORCODE);
  END_HANDLER
  ASfree(bytes);
  return result;
}

bool CosStringToTextA(CosObj obj, CStringA& text, bool translate, bool controlToSpace) {
  text.Empty();
  if (CosObjGetType(obj) != CosString) return false;
  std::string bytes = CopyStringBytes(obj);
  if (bytes.empty()) return false;
  ASInt32 n = static_cast<ASInt32>(bytes.size());
  if (translate) {
    // The translation may grow the text (UTF-8 from UTF-16 or PDFDocEncoding):
    // the buffer is made large enough for the whole result.
    ASInt32 need = PDXlateToHostEx(bytes.data(), n, nullptr, 0);
    std::vector<char> out(static_cast<size_t>(std::max(need, n) + 20), 0);
    PDXlateToHostEx(bytes.data(), n, out.data(), static_cast<ASInt32>(out.size()));
    text = out.data();
  } else {
    text = bytes.c_str();
  }
  if (controlToSpace) {
    std::string s = text.GetStdString();
    for (char& c : s)
      if (IsControlChar(static_cast<BYTE>(c))) c = ' ';
    text = s.c_str();
  }
  return true;
}

bool IsControlCharW(char16_t ch) { return ch < 32 || ch == 127; }

bool CosStringOrNameToText(CosObj obj, CStringW& text, bool, bool controlToSpace) {
  text.Empty();
  CosType type = CosObjGetType(obj);
  if (type == CosName) {
    text = AtomText(CosNameValue(obj));
  } else if (type == CosString) {
    text = PDTextToWide(CopyStringBytes(obj));
  } else {
    return false;
  }
  if (controlToSpace) {
    std::u16string s = text.GetStdString();
    for (char16_t& c : s)
      if (IsControlCharW(c)) c = u' ';
    text = CStringW(s);
  }
  return true;
}

bool CosStreamToText(CosObj stream, CStringW& text, bool, bool nonPrintableToSpace) {
  text.Empty();
  if (CosObjGetType(stream) != CosStream) return false;
  text = PDTextToWide(ReadStreamData(stream));
  if (nonPrintableToSpace) ReplaceNonPrintableChars(text, u' ');
  return !text.IsEmpty();
}

bool CosValueToXmlText(CosObj obj, CStringA& text) {
  text.Empty();
  CosType type = CosObjGetType(obj);
  if (type == CosName) {
    text = ASAtomGetString(CosNameValue(obj));
  } else if (type == CosString) {
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    if (n <= 0) return false;
    // Sized for the whole translation, which can be longer than the bytes.
    ASInt32 need = PDXlateToHostEx(bytes, n, nullptr, 0);
    std::vector<char> out(static_cast<size_t>(std::max<ASInt32>(need, n)) + 1, 0);
    PDXlateToHostEx(bytes, n, out.data(), static_cast<ASInt32>(out.size()) - 1);
    text = out.data();
  } else {
    return false;
  }
  text = EscapeXmlA(text);
  return true;
}

bool CosStringToBytes(CosObj obj, CByteArray& bytes) {
  bytes.RemoveAll();
  if (CosObjGetType(obj) != CosString) return false;
  ASTArraySize n = 0;
  const char* data = CosStringValue(obj, &n);
  if (n <= 0) return false;
  for (ASTArraySize i = 0; i < n; ++i) bytes.Add(static_cast<BYTE>(data[i]));
  return true;
}

void Base64EncodeBytes(const CByteArray& bytes, CStringA& text) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int n = static_cast<int>(bytes.GetSize());
  for (int i = 0; i < n; i += 3) {
    unsigned v = static_cast<unsigned>(bytes[i]) << 16;
    if (i + 1 < n) v |= static_cast<unsigned>(bytes[i + 1]) << 8;
    if (i + 2 < n) v |= static_cast<unsigned>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < n ? alphabet[v & 63] : '=';
  }
  text = out.c_str();
}

bool CosTreeToXML(CosObj obj, CStringA& xml, bool expand, const char* key) {
  // Each dump starts with no object entered.
  return CosObjectToXML(obj, xml, expand, key);
}

// An indirect object met again is written without children, so loops
// (a page's "Parent", an object that holds itself) end; streams always
// carry their data.
// Below a fixed depth objects are written without children too: a file
// can chain distinct objects deeper than the stack reaches.
constexpr int kDeepestXml = 256;

bool CosObjectToXML(CosObj obj, CStringA& xml, bool expand, const char* key) {
  XmlWalk walk;
  return ObjectToXml(obj, xml, expand, key, walk, 1);
}

namespace {

// A page is written as its number, rotation and crop box, never with its
// entries: its "Parent" leads to every other page.
void PageXml(CosObj obj, CStringA& value, CStringA& children) {
  ASInt32 pageNum = PDPageNumFromCosObj(obj);
  value.Format("%d", pageNum);
  PDDoc pdDoc = PDDocFromCosDoc(CosObjGetDoc(obj));
  ASFixedRect crop;
  PDRotate rotate = 0;
  {
    HostPage page(PDDocAcquirePage(pdDoc, pageNum));
    rotate = PDPageGetRotate(page.get());
    PDPageGetBox(page.get(), ASAtomFromString("CropBox"), &crop);
  }
  children.Format("<rotation key=\"Rotation\" angle=\"%d\" />", static_cast<int>(rotate));
  children.AppendFormat("<cropbox key=\"CropBox\" left=\"%f\" right=\"%f\" top=\"%f\" bottom=\"%f\"/>",
                        crop.left / 65536.0, crop.right / 65536.0, crop.top / 65536.0, crop.bottom / 65536.0);
}

bool IsPage(CosObj dict) {
  CosObj typeObj = CosDictGetKeyString(dict, "Type");
  return CosObjGetType(typeObj) == CosName && std::strcmp(ASAtomGetString(CosNameValue(typeObj)), "Page") == 0;
}

void ArrayChildrenXml(CosObj obj, CStringA& children, XmlWalk& walk, int depth) {
  ASTArraySize n = CosArrayLength(obj);
  for (ASTArraySize i = 0; i < n; ++i) {
    CStringA element;
    ObjectToXml(CosArrayGet(obj, i), element, true, nullptr, walk, depth + 1);
    children += element;
  }
}

// A stream always carries its decoded data, and its dictionary in full.
void StreamChildrenXml(CosObj obj, CStringA& children, XmlWalk& walk, int depth) {
  std::string data = ReadStreamData(obj);
  CByteArray bytes;
  for (char c : data) bytes.Add(static_cast<BYTE>(c));
  CStringA base64, dictXml;
  Base64EncodeBytes(bytes, base64);
  ObjectToXml(CosStreamDict(obj), dictXml, true, "streamdict", walk, depth + 1);
  children.Format("\r\n<data>%s</data>\r\n%s", base64.GetString(), dictXml.GetString());
}

// The element's type, value and children by the object's kind. Raises as
// the host does.
void ElementParts(CosObj obj, bool expand, XmlWalk& walk, int depth, CStringA& type, CStringA& value,
                  CStringA& children) {
  switch (CosObjGetType(obj)) {
    case CosInteger:
      type = "int";
      value.Format("%d", CosIntegerValue(obj));
      break;
    case CosFixed:
      type = "fixed";
      value.Format("%f", static_cast<double>(CosFloatValue(obj)));
      break;
    case CosBoolean:
      type = "bool";
      value = CosBooleanValue(obj) ? "true" : "false";
      break;
    case CosName:
      type = "name";
      CosValueToXmlText(obj, value);
      break;
    case CosString: {
      type = "text-base64";
      CByteArray bytes;
      CosStringToBytes(obj, bytes);
      Base64EncodeBytes(bytes, value);
      break;
    }
    case CosDict:
      type = "dict";
      if (IsPage(obj)) {
        PageXml(obj, value, children);
      } else if (expand) {
        DictEnumData data{&children, expand, &walk, depth};
        CosObjEnum(obj, WriteDictEntry, &data);
      }
      break;
    case CosArray:
      type = "array";
      if (expand) ArrayChildrenXml(obj, children, walk, depth);
      break;
    case CosStream:
      type = "stream";
      StreamChildrenXml(obj, children, walk, depth);
      break;
    default: type = "null"; break;
  }
}

bool ObjectToXml(CosObj obj, CStringA& xml, bool expand, const char* key, XmlWalk& walk, int depth) {
  if (depth > kDeepestXml) expand = false;
  xml.Empty();
  bool indirect = CosObjIsIndirect(obj);
  ASUns32 id = indirect ? static_cast<ASUns32>(CosObjGetID(obj)) : 0;
  if (indirect) {
    if (!walk.visited.insert(id).second) expand = false;
  }
  CStringA type, value, children;
  bool ok = false;
  DURING
    ElementParts(obj, expand, walk, depth, type, value, children);
    ok = true;
    HANDLER
    CStringA message;
    GetHostExceptionText(message);
    if (!message.IsEmpty()) AVAlertNote(message.GetString());
  END_HANDLER
  if (!ok) return false;
  if (key)
    xml.Format("<element type=\"%s\" indirect=\"%s\" id=\"%u\" value=\"%s\" key=\"%s\">%s</element>\r\n",
               type.GetString(), indirect ? "true" : "false", id, value.GetString(), key, children.GetString());
  else
    xml.Format("<element type=\"%s\" indirect=\"%s\" id=\"%u\" value=\"%s\">%s</element>\r\n", type.GetString(),
               indirect ? "true" : "false", id, value.GetString(), children.GetString());
  return !xml.IsEmpty();
}

}  // namespace

// The components of both paths are kept in lists of any length (the
// inputs come from documents and are not trusted to be short); a ".." with
// nothing left to remove is dropped, so a path never climbs above its base.
// The result is cut to the out buffer's size. A base that starts at the
// file system's root ("/home/me/docs") gives a result from the root, joined
// with "/"; a Windows base keeps the backslashes.
char16_t* ResolveRelativePath(const char16_t* relative, char16_t* out, const char16_t* base) {
  if (!out) return out;
  const bool fromRoot = base && base[0] == u'/';
  std::vector<std::u16string> parts;
  auto split = [&](const char16_t* path, bool apply) {
    if (!path) return;
    std::u16string part;
    for (const char16_t* p = path;; ++p) {
      if (*p == u'\\' || (fromRoot && *p == u'/') || *p == 0) {
        if (!part.empty()) {
          if (apply && part == u"..") {
            if (!parts.empty()) parts.pop_back();
          } else {
            parts.push_back(part);
          }
        }
        part.clear();
        if (*p == 0) break;
      } else {
        part += *p;
      }
    }
  };
  split(base, false);
  split(relative, true);
  std::u16string joined = fromRoot ? u"/" : u"";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += fromRoot ? u'/' : u'\\';
    joined += parts[i];
  }
  size_t n = std::min<size_t>(joined.size(), kResolvePathBufferChars - 1);
  std::memcpy(out, joined.data(), n * sizeof(char16_t));
  out[n] = 0;
  return out;
}
