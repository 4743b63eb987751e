// MD5 digests as 32 lower-case hexadecimal digits: equal page texts, page
// images and embedded files are found by them.
#pragma once

#include <memory>

#include "base/CString.h"
#include "base/WinTypes.h"

class MD5Digest;

class CKVLMD5 {
 public:
  CKVLMD5();
  virtual ~CKVLMD5();
  CKVLMD5(const CKVLMD5&) = delete;
  CKVLMD5& operator=(const CKVLMD5&) = delete;

  // The 32 digits of 16 digest bytes; upper-case letters with the flag.
  CStringA FormatMD5Hash(const BYTE* digest, CStringA& out, bool upperCase);
  // The digest of the text's UTF-16LE bytes. False (empty text) when no
  // digest could be made.
  bool GetStringMD5(const CStringW& text, CStringA& out);
  bool GetDataMD5(const BYTE* data, DWORD count, CStringA& out);
  // The digest of a file's bytes (of no bytes for an empty file). With
  // sideFile the digits also go into "<path>.md5" beside it (a.pdf gives
  // a.pdf.md5, so a.pdf and a.txt never share one; it holds the digits as
  // ASCII bytes). False, with an empty text, when the file cannot be
  // opened or read.
  bool GetFileMD5(const CStringW& path, CStringW& out, bool sideFile, ULONGLONG* byteCount = nullptr);

 private:
  bool Digest(const BYTE* data, size_t count, CStringA& out);

  std::unique_ptr<MD5Digest> m_provider;  // null when the platform has no MD5
};
