#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Filename.h"
#include "SystemUtils.h"
#include "win/FsPath.h"
#include "win/Unicode.h"
#include "win/WinError.h"

namespace {

std::string FsPathOfPlugInPath(const char16_t* path) {
  CStringW longPath;
  ToLongPath(path, longPath);
  return FsPathFromWin(longPath);
}

// Opens the file behind a plug-in path for reading (through its long form,
// as every file call is made): a FIFO or a device is refused, never waited
// on, and so is a folder.
int OpenPathForReading(const char16_t* path) {
  if (!path || !*path) return -1;
  return OpenRegularFile(FsPathOfPlugInPath(path), O_RDONLY);
}

// Opens a file that is written where it stands (appended to, or a device):
// never through a symbolic link, never waiting on a FIFO without a reader,
// and only a regular file or a character device (a log sent to /dev/null).
int OpenInPlace(const std::string& fsPath, int flags) {
  int fd;
  do fd = ::open(fsPath.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenForAppending(const char16_t* path) {
  if (!path || !*path) return -1;
  return OpenInPlace(FsPathOfPlugInPath(path), O_WRONLY | O_CREAT);
}

// Where a whole file is written: a character device where it is, anything
// else into a file without a name in the folder (beside the name, hidden,
// where the file system makes none), to be put in place of whatever stands
// there (a link is replaced, not followed) once it is whole: a run killed
// meanwhile leaves nothing of it behind. The descriptor, or -1 with
// errno (a folder, a folder that does not exist).
int OpenWholeFile(const char16_t* path, std::unique_ptr<FileReplacement>& replacement) {
  if (!path || !*path) return -1;
  std::string fsPath = FsPathOfPlugInPath(path);
  struct stat st {};
  if (::lstat(fsPath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (S_ISCHR(st.st_mode)) return OpenInPlace(fsPath, O_WRONLY);
  }
  // Private while written; placed with an output's mode (CommitOutput).
  auto made = std::make_unique<FileReplacement>(fsPath, 0600, std::string{}, FileReplacement::Temp::UnnamedIfPossible,
                                                kOutputFileMode);
  if (made->error()) {
    errno = made->error();
    return -1;
  }
  replacement = std::move(made);
  return replacement->fd();
}

using win::unicode::IsHighSurrogate;
using win::unicode::IsLowSurrogate;

}  // namespace

// ---------------------------------------------------------------- base

CTextFileBase::CTextFileBase() { ResetState(); }

// Not virtual and calling Close from here reaches only the base's Close;
// the writer's destructor closes (and flushes) first.
CTextFileBase::~CTextFileBase() { CTextFileBase::Close(); }

void CTextFileBase::ResetState() {
  m_endOfFile = false;
  m_bufferPos = -1;
  m_bufferCount = 0;
  m_hasPushedBack = false;
  m_pushedBack = 0;
  m_firstLine = true;
  m_usedDefaultChar = false;
  m_dataStart = 0;
}

int CTextFileBase::CloseHandle() {
  if (m_hFile < 0) return 0;
  int result = ::close(m_hFile) == 0 ? 1 : 0;
  m_hFile = -1;
  return result;
}

int CTextFileBase::Close() { return CloseHandle(); }

bool CTextFileBase::Seek(LONGLONG distance, DWORD method) {
  if (m_hFile < 0) return false;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) return false;
  return ::lseek(m_hFile, static_cast<off_t>(distance), whence) >= 0;
}

// ---------------------------------------------------------------- reader

bool CTextFileRead::Open(const char16_t* path) {
  Close();
  ResetState();
  m_hasPendingByte = false;
  m_pendingLow = 0;
  m_encoding = ASCII;
  m_hFile = OpenPathForReading(path);
  if (m_hFile < 0) return false;

  BYTE bom[3] = {0, 0, 0};
  ssize_t got;
  do got = ::read(m_hFile, bom, 3);
  while (got < 0 && errno == EINTR);
  if (got < 0) got = 0;
  if (got >= 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
    m_encoding = UNI16_LE;
    m_dataStart = 2;
  } else if (got >= 2 && bom[0] == 0xFE && bom[1] == 0xFF) {
    m_encoding = UNI16_BE;
    m_dataStart = 2;
  } else if (got == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF) {
    m_encoding = UTF_8;
    m_dataStart = 3;
  }
  ::lseek(m_hFile, m_dataStart, SEEK_SET);
  return true;
}

void CTextFileRead::Rewind() {
  if (m_hFile >= 0) ::lseek(m_hFile, m_dataStart, SEEK_SET);
  m_bufferPos = -1;
  m_bufferCount = 0;
  m_hasPushedBack = false;
  m_hasPendingByte = false;
  m_pendingLow = 0;
  m_firstLine = true;
  m_endOfFile = false;
}

BYTE CTextFileRead::ReadByte() {
  if (m_bufferPos < 0 || m_bufferPos + 1 >= m_bufferCount) {
    if (m_hFile < 0) {
      m_endOfFile = true;
      return 0;
    }
    ssize_t got;
    do got = ::read(m_hFile, m_buffer, BUFFER_SIZE);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
      DWORD err = WinErrorFromErrno(errno);
      CloseHandle();
      throw CTextFileException(err);
    }
    m_bufferCount = static_cast<int>(got);
    m_bufferPos = -1;
    if (got == 0) {
      m_endOfFile = true;
      return 0;
    }
  }
  return m_buffer[++m_bufferPos];
}

// UTF-8 is decoded strictly: a sequence that is cut short, overlong, or
// encodes a surrogate gives one U+FFFD and the byte that broke it is read
// again as the start of the next character, so nothing valid after it is
// lost. A four-byte character comes back as its surrogate pair.
char16_t CTextFileRead::ReadUtf8Unit() {
  if (m_pendingLow) {
    char16_t low = m_pendingLow;
    m_pendingLow = 0;
    return low;
  }
  BYTE lead;
  if (m_hasPendingByte) {
    m_hasPendingByte = false;
    lead = m_pendingByte;
  } else {
    lead = ReadByte();
    if (m_endOfFile) return 0;
  }
  if (lead < 0x80) return lead;
  int more;
  char32_t cp;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;  // a stray continuation byte or a byte never used
  }
  for (int i = 0; i < more; ++i) {
    BYTE next = ReadByte();
    if (m_endOfFile) {
      m_endOfFile = false;  // the replacement is still a character; the end shows next time
      m_bufferPos = -1;
      m_bufferCount = 0;
      return 0xFFFD;
    }
    if ((next & 0xC0) != 0x80) {
      m_hasPendingByte = true;
      m_pendingByte = next;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min) return 0xFFFD;  // an overlong form
  std::u16string units;
  win::unicode::AppendUtf16(units, cp);
  if (units.size() == 2) m_pendingLow = units[1];
  return units[0];
}

char16_t CTextFileRead::ReadUnit() {
  switch (m_encoding) {
    case UNI16_BE:
    case UNI16_LE: {
      BYTE a = ReadByte();
      if (m_endOfFile) return 0;
      BYTE b = ReadByte();
      if (m_endOfFile) return 0;
      return m_encoding == UNI16_BE ? static_cast<char16_t>(a << 8 | b) : static_cast<char16_t>(b << 8 | a);
    }
    case UTF_8: return ReadUtf8Unit();
    default: return ReadByte();
  }
}

// One line of characters from next(): the terminator of the previous line
// (CR LF, a lone CR or a lone LF) is consumed first, the terminator of this
// one is pushed back. A file that ends with a line end yields one more,
// empty, line.
template <class Str, class Next>
bool CTextFileRead::ReadLineOf(Str& line, Next next) {
  line.Empty();
  if (IsEof()) return false;
  auto take = [&]() -> char16_t {
    if (m_hasPushedBack) {
      m_hasPushedBack = false;
      return m_pushedBack;
    }
    return next();
  };
  char16_t c = take();
  if (!m_firstLine) {
    if (c == u'\r' && !m_endOfFile) c = take();
    if (c == u'\n' && !m_endOfFile) c = take();
  }
  m_firstLine = false;
  std::basic_string<typename Str::XCHAR> text;
  while (!m_endOfFile && c != u'\r' && c != u'\n') {
    text += static_cast<typename Str::XCHAR>(c);
    c = take();
  }
  if (!m_endOfFile) {
    m_hasPushedBack = true;
    m_pushedBack = c;
  }
  line = Str(std::move(text));
  return true;
}

bool CTextFileRead::ReadLine(CStringW& line) {
  if (m_encoding == ASCII) {
    CStringA narrow;
    bool ok = ReadLineA(narrow);
    line = ToWide(narrow);
    return ok;
  }
  return ReadLineOf(line, [this] { return ReadUnit(); });
}

bool CTextFileRead::ReadLineA(CStringA& line) {
  if (m_encoding == ASCII) return ReadLineOf(line, [this] { return static_cast<char16_t>(ReadByte()); });
  CStringW wide;
  bool ok = ReadLineOf(wide, [this] { return ReadUnit(); });
  line = ToNarrow(wide);
  // A lone surrogate cannot be written in UTF-8 and became U+FFFD.
  const std::u16string& w = wide.GetStdString();
  for (size_t i = 0; i < w.size(); ++i) {
    if (IsHighSurrogate(w[i]) && i + 1 < w.size() && IsLowSurrogate(w[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(w[i]) || IsLowSurrogate(w[i])) {
      m_usedDefaultChar = true;
    }
  }
  return ok;
}

bool CTextFileRead::ReadAllText(CStringW& text, const char16_t* separator) {
  if (!IsOpen()) return false;
  const size_t blockSize = (m_encoding == UNI16_BE || m_encoding == UNI16_LE) ? 524288 : 1048576;
  std::u16string sep(separator ? separator : u"");
  std::u16string block;
  block.reserve(blockSize);
  std::u16string result = text.GetStdString();
  CStringW line;
  bool first = true;
  while (ReadLine(line)) {
    size_t need = line.GetLength() + (first ? 0 : sep.size());
    if (block.size() + need > blockSize && !block.empty()) {
      result += block;
      block.clear();
    }
    if (!first) block += sep;
    block += line.GetStdString();
    first = false;
  }
  result += block;
  text = CStringW(std::move(result));
  return true;
}

bool ReadTextFile(const char16_t* path, CStringW& text, int encodingChoice) {
  text.Empty();
  CTextFileRead file;
  if (!file.Open(path)) return false;
  if (encodingChoice != 4) file.m_encoding = CTextFileBase::UTF_8;
  bool ok = false;
  try {
    ok = file.ReadAllText(text, u"\r\n");
  } catch (const CTextFileException&) {
    ok = false;
  }
  file.Close();
  return ok;
}

// ---------------------------------------------------------------- writer

namespace {

// Units known to be ASCII (1 to 0x7F), each written as its byte; sixteen
// at a time where the processor packs them.
void NarrowAscii(BYTE* out, const char16_t* in, size_t count) {
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= count; k += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
  }
#endif
  for (; k < count; ++k) out[k] = static_cast<BYTE>(in[k]);
}

}  // namespace

CTextFileWrite::CTextFileWrite() = default;

CTextFileWrite::CTextFileWrite(const char16_t* path, int encoding, Mode mode) { Open(path, encoding, mode); }

CTextFileWrite::~CTextFileWrite() {
  try {
    Close();
  } catch (const CTextFileException&) {
    // A destructor cannot report it; the file is closed either way (and a
    // whole file that failed is not put in place).
  }
}

bool CTextFileWrite::Open(const char16_t* path, int encoding, Mode mode) {
  Close();
  ResetState();
  m_pendingHigh = 0;
  m_encoding = (encoding >= ASCII && encoding <= UTF_8) ? encoding : ASCII;
  bool append = mode == Mode::AppendLog;
  m_error = 0;
  m_hFile = append ? OpenForAppending(path) : OpenWholeFile(path, m_replacement);
  if (m_hFile < 0) {
    m_error = errno ? errno : EIO;
    return false;
  }
  bool writeBom = true;
  if (append) {
    off_t end = ::lseek(m_hFile, 0, SEEK_END);
    writeBom = end == 0;
  }
  if (writeBom) {
    try {
      WriteBom();
    } catch (const CTextFileException&) {
      return false;  // closed by the failed write
    }
  }
  return true;
}

void CTextFileWrite::WriteBom() {
  if (m_encoding == UNI16_BE || m_encoding == UNI16_LE) {
    WriteUnit(0xFEFF);
  } else if (m_encoding == UTF_8) {
    WriteByte(0xEF);
    WriteByte(0xBB);
    WriteByte(0xBF);
  }
}

void CTextFileWrite::WriteByte(BYTE b) {
  if (m_bufferPos + 1 >= BUFFER_SIZE) Flush();
  m_buffer[++m_bufferPos] = b;
}

void CTextFileWrite::WriteBytes(const char* data, size_t count) {
  while (count > 0) {
    if (m_bufferPos + 1 >= BUFFER_SIZE) Flush();
    size_t room = static_cast<size_t>(BUFFER_SIZE - (m_bufferPos + 1));
    size_t take = count < room ? count : room;
    memcpy(m_buffer + (m_bufferPos + 1), data, take);  // m_bufferPos is -1 when empty
    m_bufferPos += static_cast<int>(take);
    data += take;
    count -= take;
  }
}

void CTextFileWrite::WriteCodePoint(char32_t cp) {
  char bytes[4];
  size_t n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  WriteBytes(bytes, n);
}

// UTF-16 units go out as they are; for UTF-8 a surrogate pair (also one
// split across two calls) becomes one four-byte character and a lone
// surrogate becomes U+FFFD.
void CTextFileWrite::WriteUnit(char16_t unit) {
  if (m_encoding == UNI16_BE) {
    WriteByte(static_cast<BYTE>(unit >> 8));
    WriteByte(static_cast<BYTE>(unit & 0xFF));
    return;
  }
  if (m_encoding == UNI16_LE) {
    WriteByte(static_cast<BYTE>(unit & 0xFF));
    WriteByte(static_cast<BYTE>(unit >> 8));
    return;
  }
  if (m_pendingHigh) {
    char16_t high = m_pendingHigh;
    m_pendingHigh = 0;
    if (IsLowSurrogate(unit)) {
      const char16_t pair[2] = {high, unit};
      WriteCodePoint(win::unicode::DecodeUtf16(std::u16string_view(pair, 2)).cp);
      return;
    }
    m_usedDefaultChar = true;
    WriteCodePoint(0xFFFD);
  }
  if (IsHighSurrogate(unit)) {
    m_pendingHigh = unit;
  } else if (IsLowSurrogate(unit)) {
    m_usedDefaultChar = true;
    WriteCodePoint(0xFFFD);
  } else {
    WriteCodePoint(unit);
  }
}

void CTextFileWrite::Write(const char16_t* text) {
  if (!text || m_hFile < 0) return;
  if (m_encoding == ASCII) {
    std::u16string_view view(text);
    for (size_t i = 0; i < view.size(); ++i) {
      bool paired = IsHighSurrogate(view[i]) && i + 1 < view.size() && IsLowSurrogate(view[i + 1]);
      if (paired) ++i;
      else if (IsHighSurrogate(view[i]) || IsLowSurrogate(view[i])) m_usedDefaultChar = true;
    }
    std::string bytes = ToUtf8(view);
    WriteBytes(bytes.data(), bytes.size());
    return;
  }
  if (m_encoding != UTF_8) {
    // UTF-16 units go out as they are, in the file's byte order: a chunk
    // at a time (listings of thousands of rows are written this way).
    const bool bigEndian = m_encoding == UNI16_BE;
    const char16_t* p = text;
    while (*p) {
      char chunk[512];
      size_t n = 0;
      for (; *p && n + 2 <= sizeof chunk; ++p) {
        const BYTE high = static_cast<BYTE>(*p >> 8), low = static_cast<BYTE>(*p & 0xFF);
        chunk[n++] = static_cast<char>(bigEndian ? high : low);
        chunk[n++] = static_cast<char>(bigEndian ? low : high);
      }
      WriteBytes(chunk, n);
    }
    return;
  }
  // UTF-8: the text is encoded run by run into the buffer rather than a
  // unit at a time; what needs the surrogate rules goes through WriteUnit.
  const char16_t* p = text;
  while (*p) {
    // A high surrogate not followed by its low half waits in m_pendingHigh
    // for the next unit, which WriteUnit writes after the U+FFFD it owes;
    // an ASCII run must not be written around it.
    if (m_pendingHigh) {
      WriteUnit(*p++);
      continue;
    }
    if (*p < 0x80) {
      // ASCII is its own UTF-8: one byte per unit (reports write most of
      // their bytes this way). The run is measured first, one test a unit
      // (1 to 0x7F), then narrowed into the buffer a block at a time.
      const char16_t* runEnd = p;
      while (static_cast<char16_t>(*runEnd - 1) < 0x7F) ++runEnd;
      while (p < runEnd) {
        if (m_bufferPos + 1 >= BUFFER_SIZE) Flush();
        const size_t room = static_cast<size_t>(BUFFER_SIZE - (m_bufferPos + 1));
        const size_t count = std::min(room, static_cast<size_t>(runEnd - p));
        NarrowAscii(m_buffer + (m_bufferPos + 1), p, count);  // m_bufferPos is -1 when empty
        p += count;
        m_bufferPos += static_cast<int>(count);
      }
      continue;
    }
    if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
      WriteCodePoint(0x10000 + ((static_cast<char32_t>(p[0]) - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00));
      p += 2;
    } else {
      WriteUnit(*p++);
    }
  }
}

void CTextFileWrite::WriteEndOfLine() {
  if (m_encoding == ASCII) {
    WriteByte('\r');
    WriteByte('\n');
  } else {
    WriteUnit(u'\r');
    WriteUnit(u'\n');
  }
}

void CTextFileWrite::WriteLine(const char16_t* text) {
  if (m_hFile < 0) return;
  Write(text);
  WriteEndOfLine();
}

namespace {

long long MonotonicMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void CTextFileWrite::Flush() {
  if (m_hFile < 0) {
    m_bufferPos = -1;
    return;
  }
  int count = m_bufferPos + 1;
  int done = 0;
  while (done < count) {
    ssize_t put = ::write(m_hFile, m_buffer + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      m_error = put < 0 ? errno : ENOSPC;
      DWORD err = WinErrorFromErrno(m_error);
      m_bufferPos = -1;
      Abandon();
      throw CTextFileException(err);
    }
    done += static_cast<int>(put);
  }
  m_bufferPos = -1;
  if (count > 0) m_flushedAt = MonotonicMilliseconds();
}

bool CTextFileWrite::FlushIfDue(int interval) {
  if (m_bufferPos < 0 || m_hFile < 0) return false;
  long long now = MonotonicMilliseconds();
  if (now - m_flushedAt < interval) return false;
  Flush();
  return true;
}

int CTextFileWrite::Close() {
  if (m_hFile < 0) return 0;
  if (m_pendingHigh) {
    m_pendingHigh = 0;
    m_usedDefaultChar = true;
    WriteCodePoint(0xFFFD);
  }
  Flush();
  if (!m_replacement) return CloseHandle();
  // The descriptor belongs to the replacement, which closes it and puts the
  // whole file under its name.
  m_hFile = -1;
  int error = m_replacement->CommitWithTargetMode(kOutputFileMode);
  m_replacement.reset();
  if (error) m_error = error;
  return error == 0 ? 1 : 0;
}

CStringW CTextFileWrite::LastErrorText() const { return m_error ? ErrnoText(m_error) : CStringW(); }

CStringW NotWrittenText(const char16_t* kind, const CStringW& path, const CTextFileWrite& file) {
  CStringW text;
  text.Format(u"%s could not be written: %s", kind, path.GetString());
  const CStringW reason = file.LastErrorText();
  if (!reason.IsEmpty()) text += u": " + reason;
  return text;
}

void CTextFileWrite::Abandon() {
  if (!m_replacement) {
    CloseHandle();
    return;
  }
  m_hFile = -1;
  m_replacement.reset();
}
