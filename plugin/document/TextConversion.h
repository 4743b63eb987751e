// Text crossing to and from the host: host text objects, host-encoded
// strings, PDF text strings and Cos values; the Cos-to-XML dump; and the
// resolution of a relative path against a folder.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

// Host text.
ASText CreateASTextA(const CStringA& text);
ASText CreateASText(const CStringW& text);
CStringW ASTextToCString(ASConstText text);
const char* GetASTextHostString(ASConstText text);
// A host string (or wide text, in the host's encoding) as PDFDocEncoding,
// or UTF-16BE where useUnicode allows and a character does not fit; the
// buffer is the caller's to ASfree.
char* HostStringToPDText(const char* hostString, bool useUnicode, ASInt32& length);
char* HostStringToPDText(const CStringW& text, bool useUnicode, ASInt32& length);
char* ToUtf16BEWithBOM(const char16_t* chars, int count, ASInt32& length);
CosObj NewCosTextString(CosDoc doc, const CStringW& text);

// Cos values.
bool CosStringToTextA(CosObj obj, CStringA& text, bool translate, bool controlToSpace);
bool CosStringOrNameToText(CosObj obj, CStringW& text, bool unused, bool controlToSpace);
bool CosStreamToText(CosObj stream, CStringW& text, bool unused, bool nonPrintableToSpace);
bool CosValueToXmlText(CosObj obj, CStringA& text);
bool CosStringToBytes(CosObj obj, CByteArray& bytes);
void Base64EncodeBytes(const CByteArray& bytes, CStringA& text);
bool IsControlCharW(char16_t ch);

// The XML dump of a Cos object and what it reaches.
bool CosTreeToXML(CosObj obj, CStringA& xml, bool expand, const char* key);
bool CosObjectToXML(CosObj obj, CStringA& xml, bool expand, const char* key);

// Paths. The out buffer holds at least kResolvePathBufferChars characters.
constexpr int kResolvePathBufferChars = 26000;
char16_t* ResolveRelativePath(const char16_t* relative, char16_t* out, const char16_t* base);
