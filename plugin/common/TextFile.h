// Every text file the plug-in reads or writes goes through these classes:
// four encodings chosen by byte-order mark, 1,024-byte buffering, lines
// ended by CR LF, narrow (ANSI) and wide (UTF-16) strings. Read and write
// failures close the file and throw CTextFileException; opening never
// throws.
//
// The "ANSI" code page is UTF-8 here, so an ANSI file is UTF-8 without a
// byte-order mark and narrow strings cross to wide ones without loss.
// Characters outside the Basic Multilingual Plane are read from UTF-8 as a
// surrogate pair and written to UTF-8 as one four-byte sequence; a lone
// surrogate is written as U+FFFD, so every UTF-8 file written is valid.
#pragma once

#include <memory>

#include "base/CString.h"
#include "base/WinTypes.h"

// Move methods of CTextFileBase::Seek.
#ifndef FILE_BEGIN
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#endif

// Reads the whole file, lines joined by CR LF, into text (emptied first).
// encodingChoice 4 keeps the encoding of the byte-order mark; any other
// value reads the file as UTF-8. False when the file cannot be opened.
bool ReadTextFile(const char16_t* path, CStringW& text, int encodingChoice = 4);

class FileReplacement;

class CTextFileException {
 public:
  explicit CTextFileException(DWORD error) : m_dwError(error) {}
  // The platform's error code of the failed read or write (win/WinError.h).
  DWORD GetError() const { return m_dwError; }

  DWORD m_dwError;
};

class CTextFileBase {
 public:
  enum TEXTENCODING { ASCII = 0, UNI16_BE = 1, UNI16_LE = 2, UTF_8 = 3 };

  CTextFileBase();
  virtual ~CTextFileBase();
  CTextFileBase(const CTextFileBase&) = delete;
  CTextFileBase& operator=(const CTextFileBase&) = delete;

  bool IsOpen() const { return m_hFile >= 0; }
  int GetEncoding() const { return m_encoding; }
  // Answers the result of closing the handle: nonzero on success, 0 when
  // nothing was open or the close failed.
  virtual int Close();
  // Moves the file pointer (FILE_BEGIN, FILE_CURRENT, FILE_END). The write
  // buffer is not flushed by it.
  bool Seek(LONGLONG distance, DWORD method);
  // True when a conversion had to put the default character in place of
  // one the target could not hold.
  bool UsedDefaultChar() const { return m_usedDefaultChar; }

 protected:
  // Reports of many thousand rows are written through it: a block of 16 KiB
  // keeps them to one system call per block, where 1 KiB took sixteen.
  enum { BUFFER_SIZE = 16 * 1024 };

  // Closes the handle without flushing; answers 0 or a nonzero success.
  int CloseHandle();
  void ResetState();

  int m_encoding = ASCII;
  int m_hFile = -1;  // file descriptor; -1 = closed
  bool m_endOfFile = false;
  BYTE m_buffer[BUFFER_SIZE];
  int m_bufferPos = -1;   // index of the last byte used; -1 = empty
  int m_bufferCount = 0;  // bytes in the buffer (reader)
  bool m_hasPushedBack = false;
  char16_t m_pushedBack = 0;  // a byte for ANSI lines, a code unit otherwise
  bool m_firstLine = true;
  bool m_usedDefaultChar = false;
  char m_defaultChar = 0;  // 0 = the system's
  UINT m_codePage = 0;     // 0 = the system's ANSI code page (UTF-8)
  int m_dataStart = 0;     // length of the byte-order mark found
};

class CTextFileRead : public CTextFileBase {
 public:
  CTextFileRead() = default;

  bool Open(const char16_t* path);
  bool IsEof() const { return m_endOfFile || !IsOpen(); }
  // Both answer false only when the end of the file was reached before
  // the call.
  bool ReadLine(CStringW& line);
  bool ReadLineA(CStringA& line);
  // Appends all remaining lines, joined by the separator; false when not
  // open.
  bool ReadAllText(CStringW& text, const char16_t* separator = u"\r\n");
  // Back to the start of the data, as just after opening.
  void Rewind();

 private:
  friend bool ReadTextFile(const char16_t* path, CStringW& text, int encodingChoice);

  BYTE ReadByte();
  // The next byte (ANSI) or UTF-16 code unit; at the end of the file the
  // end flag is set and 0 comes back.
  char16_t ReadUnit();
  char16_t ReadUtf8Unit();
  template <class Str, class Next>
  bool ReadLineOf(Str& line, Next next);

  bool m_hasPendingByte = false;  // a byte that did not continue a UTF-8 sequence
  BYTE m_pendingByte = 0;
  char16_t m_pendingLow = 0;  // the low surrogate of a four-byte UTF-8 character
};

// A writer either makes a whole file or adds to a log, and says which when it
// opens:
// - WholeFile: the file is written beside its name (a hidden temporary made
//   exclusively) and put in place of whatever stood there only once Close
//   has written all of it. Until then the old file, if any, stands whole
//   under the name; a run killed or a write that fails half-way leaves it
//   so, never a half file. Whatever stood there (an older file, whose
//   permissions the new one keeps, a symbolic link someone put in the
//   output folder, a FIFO) is replaced, never written through. A character
//   device named as the file (a report sent to /dev/null) is written where
//   it is.
// - AppendLog: a log that grows is opened where it stands and written at
//   its end; a symbolic link and anything else that is not a regular file
//   or a character device is refused.
class CTextFileWrite : public CTextFileBase {
 public:
  enum class Mode { WholeFile, AppendLog };

  CTextFileWrite();
  CTextFileWrite(const char16_t* path, int encoding, Mode mode = Mode::WholeFile);
  ~CTextFileWrite();

  bool Open(const char16_t* path, int encoding, Mode mode = Mode::WholeFile);
  void Write(const char16_t* text);
  void WriteLine(const char16_t* text);
  void Flush();
  // Flushes what waits when the last flush is at least `interval`
  // milliseconds old: rows that come faster than that reach the file in
  // batches, a row after a quiet spell at once. Answers whether it wrote.
  bool FlushIfDue(int interval);
  int Close() override;
  // Why the last open, write or close failed (an errno value; 0 when none
  // did since the last open), and the system's text for it, so that a
  // report or listing not written is named with its reason.
  int LastError() const { return m_error; }
  CStringW LastErrorText() const;

 private:
  void WriteByte(BYTE b);
  void WriteBytes(const char* data, size_t count);
  void WriteUnit(char16_t unit);
  void WriteCodePoint(char32_t cp);
  void WriteEndOfLine();
  void WriteBom();
  // Closes without placing anything: a whole file not yet in place is
  // dropped and the old one stays.
  void Abandon();
  char16_t m_pendingHigh = 0;  // a high surrogate waiting for its low half
  long long m_flushedAt = 0;   // monotonic milliseconds of the last flush
  int m_error = 0;
  // The whole file being written beside its name; empty for a log, a
  // device or nothing open.
  std::unique_ptr<FileReplacement> m_replacement;
};

// "KIND could not be written: PATH: REASON" ("The report", "The listing"),
// the reason being the writer's last failure: what the logs and alerts of a
// run say of a file it was asked for and did not write.
CStringW NotWrittenText(const char16_t* kind, const CStringW& path, const CTextFileWrite& file);
