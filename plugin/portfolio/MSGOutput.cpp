// A read message written out as a body file and attachment files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/UniqueNames.h"
#include "portfolio/ExtractionLimits.h"
#include "portfolio/MSGFile.h"
#include "win/FsPath.h"

namespace {

// Used both above and below the plain text header; the blank line it ends with sets the block off
// from the body.
const char16_t kTextSeparator[] =
    u"___________________________________________________________________________________\r\n\r\n";

// Header values enter RTF as text: group and escape characters are escaped,
// and characters beyond ASCII become \uN? so that no code page decides them.
CStringW RtfEscape(const CStringW& text) {
  std::u16string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    if (c == u'{' || c == u'}' || c == u'\\') {
      out.push_back(u'\\');
      out.push_back(c);
    } else if (c >= 0x80) {
      CStringW code;
      code.Format(u"\\u%d?", int(int16_t(c)));
      out += code.GetStdString();
    } else {
      out.push_back(c);
    }
  }
  return CStringW(out);
}

// O_EXCL makes the open fail when the name is taken, so a valid descriptor means this call created
// the file. That is why the failure path may unlink it: no half-written file stays, and no earlier
// file is lost.
bool WriteNewFile(const CStringW& path, const std::string& bytes) {
  std::string fs = FsPathFromWin(path);
  int fd = ::open(fs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  // A write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
  // repeated; a count of zero is a failure, or the loop could spin. Empty input skips the loop and
  // leaves an empty file.
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  // Close can be the first call to report a failed write, so its result counts too.
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(fs.c_str());
  return ok;
}

// A wide text written as UTF-8 between the bytes given: where a message's
// texts become file bytes.
bool WriteNewFile(const CStringW& path, const std::string& before, const CStringW& text, const std::string& after) {
  return WriteNewFile(path, before + ToNarrow(text).GetString() + after);
}

// Any lstat error but ENOENT counts as taken. In a folder that cannot be searched every candidate
// is therefore refused, and MakeNumberedUniquePath ends at its limit.
bool Exists(const CStringW& path) {
  struct stat st;
  return ::lstat(FsPathFromWin(path).c_str(), &st) == 0 || errno != ENOENT;
}

// The first path recorded becomes the entry's own and later ones its children, so the body has to
// be recorded before the attachments.
void Record(CMSGOutputFileEntry& entry, const CStringW& path) {
  if (entry.Path.IsEmpty()) {
    entry.Path = path;
  } else {
    CMSGOutputFileEntry child;
    child.Path = path;
    entry.Children.Add(child);
  }
}

// The cleaned name is stored back into the attachment, without any number that
// MakeNumberedUniquePath adds; the path in written is the one really used.
bool SaveAttachmentData(CMSGFileAttachment& attachment, const CStringW& folder, CStringArrayW& written) {
  // Nothing without a name or without data.
  if ((attachment.LongFileName.IsEmpty() && attachment.FileName.IsEmpty()) || attachment.Data.empty()) return false;
  CStringW name = attachment.LongFileName.IsEmpty() ? attachment.FileName : attachment.LongFileName;
  MakeValidFileName(name);
  if (name.IsEmpty()) name = u"Unknown";
  // This counts UTF-16 units, not bytes; the 255-byte limit is applied by MakeNumberedUniquePath.
  name = name.Left(239);
  if (attachment.LongFileName.IsEmpty()) attachment.FileName = name;
  else attachment.LongFileName = name;
  CStringW path = folder + name;
  // The name is only found free, not reserved. If another file takes it before the write, the
  // exclusive create fails and that file stays as it is.
  if (!MakeNumberedUniquePath(path)) return false;
  if (!WriteNewFile(path, std::string(attachment.Data.begin(), attachment.Data.end()))) return false;
  written.Add(path);
  return true;
}

}  // namespace

// The entry's own path is not added. Children A (with child A1) and B give A, A1, B. Each stack
// item holds a node and the index of its next child.
void CollectDescendantPaths(CStringArrayW& paths, const CMSGOutputFileEntry& entry) {
  // Depth first, each entry before its children, without recursion.
  std::vector<std::pair<const CMSGOutputFileEntry*, INT_PTR>> stack{{&entry, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next >= node->Children.GetSize()) {
      stack.pop_back();
      continue;
    }
    // The index must advance before the push: push_back may move the stack's storage and leave
    // node and next dangling. child refers into the tree, so it stays valid.
    const CMSGOutputFileEntry& child = node->Children[next++];
    paths.Add(child.Path);
    stack.push_back({&child, 0});
  }
}

void CMSGFileAttachment::Save(const CStringW& folder, CStringArrayW& written, CStringArrayW& errors) {
  if (!EmbeddedMessage) {
    // The result is dropped: an attachment that was not written shows only by its absence from
    // written.
    SaveAttachmentData(*this, folder, written);
    return;
  }
  CMSGOutputFileEntry root;
  if (EmbeddedMessage->ExtractContent(folder, root, errors)) {
    // The body path is added here because CollectDescendantPaths leaves out the root.
    if (!root.Path.IsEmpty()) written.Add(root.Path);
    CollectDescendantPaths(written, root);
  }
}

// For an attached message, Save calls ExtractContent, which calls this method again on that
// message, so the recursion goes as deep as the messages are nested.
bool CMSGFile::SaveAttachments(const CStringW& folder, CStringArrayW& written) const {
  for (INT_PTR i = 0; i < Attachments.GetSize(); ++i) {
    // Save is not const and may rewrite the file names; working on a copy leaves the message's own
    // list unchanged.
    CMSGFileAttachment attachment = Attachments[i];
    CStringArrayW errors;  // errors of attached messages are not reported
    attachment.Save(folder, written, errors);
  }
  return true;
}

// For RTF, ExtractContent passes an empty string and gets the header alone, to splice into the
// decoded body. For text it passes the message text, and the block lands in front of it.
void CMSGFile::BuildHeader(CStringW& body, bool rtf) const {
  const CMSGFile& m = *this;
  CStringW to = m.GetRecipientList(1);
  // The message's display text stands in only when the recipient list yields nobody of type 1; CC
  // has no such substitute.
  if (to.IsEmpty()) to = m.DisplayTo;
  CStringW cc = m.GetRecipientList(2);
  CStringW header;
  if (rtf) {
    // Every value placed in the RTF goes through this: a bare brace in a subject would otherwise
    // open or close a group and upset the whole body.
    auto e = RtfEscape;
    if (cc.IsEmpty())
      header.Format(
          u"{\\sectd\\pard\\plain\\fs18\\b\r\nFrom:\\b0\\tx1600\\tab %s [%s]\\par\\pard\\b\r\nTo:\\b0\\tx1600\\tab "
          u"%s\\par\\pard\\b\r\nSubject:\\b0\\tx1600\\tab %s\\par\\pard\\b\r\nDate:\\b0\\tx1600\\tab %s\\par\\pard\r\n",
          e(m.SenderName).GetString(), e(m.SenderAddress).GetString(), e(to).GetString(), e(m.Subject).GetString(),
          e(m.DateText).GetString());
    else
      header.Format(
          u"{\\sectd\\pard\\plain\\fs18\\b\r\nFrom:\\b0\\tx1600\\tab %s [%s]\\par\\pard\\b\r\nTo:\\b0\\tx1600\\tab "
          u"%s\\par\\pard\\b\r\nCC:\\b0\\tx1600\\tab %s\\par\\pard\\b\r\nSubject:\\b0\\tx1600\\tab "
          u"%s\\par\\pard\\b\r\nDate:\\b0\\tx1600\\tab %s\\par\\pard\r\n",
          e(m.SenderName).GetString(), e(m.SenderAddress).GetString(), e(to).GetString(), e(cc).GetString(),
          e(m.Subject).GetString(), e(m.DateText).GetString());
    for (INT_PTR i = 0; i < m.Attachments.GetSize(); ++i) {
      const CMSGFileAttachment& a = m.Attachments[i];
      CStringW name = !a.DisplayName.IsEmpty()    ? a.DisplayName
                      : !a.LongFileName.IsEmpty() ? a.LongFileName
                                                  : a.FileName;
      header.AppendFormat(u"\\b\r\nAttachment %d:\\b0\\tx1600\\tab %s\\par\\pard\r\n", int(i + 1), e(name).GetString());
    }
    header += u"\\b\r\n";
    header += CStringW(std::u16string(100, u'_'));
    header += u"\\par\\b0\r\n\\par\r\n";
    // This closes the group opened before \sectd, so the font size and bold set in the header do
    // not carry over into the body.
    header += u"\\par}";
  } else {
    // Unlike the RTF header, this one keeps its CC line even when there is no CC recipient.
    header.Format(u"%sFrom: %s [%s]\r\nTo: %s\r\nCC: %s\r\nSubject: %s\r\nSent: %s\r\n", kTextSeparator,
                  m.SenderName.GetString(), m.SenderAddress.GetString(), to.GetString(), cc.GetString(),
                  m.Subject.GetString(), m.DateText.GetString());
    for (INT_PTR i = 0; i < m.Attachments.GetSize(); ++i)
      header.AppendFormat(u"Attachment %d: %s\r\n", int(i + 1), m.Attachments[i].DisplayName.GetString());
    header += kTextSeparator;
  }
  body.Insert(0, header);
}

bool CMSGFile::ExtractContent(const CStringW& folder, CMSGOutputFileEntry& entry, CStringArrayW& errors) const {
  const CMSGFile& message = *this;
  // Record relies on an empty Path to recognise the body, so whatever the caller left in the entry
  // is cleared first.
  entry = CMSGOutputFileEntry();
  CStringW base = message.Subject;
  MakeValidFileName(base);
  if (base.IsEmpty()) base = u"Unknown";
  base = base.Left(224);

  bool written = false;
  std::vector<BYTE> rtf;
  // A body whose RTF does not decode is written as text instead, so that
  // neither the text nor the attachments are lost.
  if (message.PreferRtf && !message.CompressedRtfBody.empty() && DecompressRTF(message.CompressedRtfBody, rtf)) {
    // The header goes before the body's first group after its own opening.
    std::string text(rtf.begin(), rtf.end());
    // Starting at 3 skips the brace that opens the document. In {\rtf1\ansi{\fonttbl the search
    // finds index 11, and the header goes in between \ansi and the font table.
    size_t brace = text.size() >= 3 ? text.find('{', 3) : std::string::npos;
    CStringW header;
    // Without an inner group, or with fewer than three bytes, the header stays empty and the
    // decoded body is written unchanged.
    if (brace == std::string::npos) brace = text.size();
    else BuildHeader(header, true);
    CStringW path = folder + base + u".rtf";
    MakeNumberedUniquePath(path);
    // Only the header is converted to UTF-8. RtfEscape has left its values in ASCII, so the
    // conversion cannot clash with the body's code page.
    written = WriteNewFile(path, text.substr(0, brace), header, text.substr(brace));
    if (written) Record(entry, path);
    else errors.Add(u"An error occured while saving body of the message " + path + u" to a file.");
  } else {
    CStringW body = message.Body;
    BuildHeader(body, false);
    CStringW path = folder + base + u".txt";
    if (!MakeNumberedUniquePath(path)) return false;
    written = WriteUnicodeTextFile(path, body);
    if (written) Record(entry, path);
    else errors.Add(u"An error occured while saving body of the message " + path + u" to a file.");
  }
  // Attachments are written only after the body, so entry.Path is always the body file when they
  // are recorded as its children.
  if (!written) return false;
  CStringArrayW attachments;
  SaveAttachments(folder, attachments);
  for (INT_PTR i = 0; i < attachments.GetSize(); ++i) Record(entry, attachments[i]);
  return true;
}

bool MakeNumberedUniquePath(CStringW& path) {
  std::u16string whole(path.GetString());
  size_t slash = whole.find_last_of(u"\\/");
  size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  if (nameStart >= whole.size()) return false;
  std::u16string folder = whole.substr(0, nameStart);
  std::u16string name = whole.substr(nameStart);
  size_t dot = name.rfind(u'.');
  // A dot in first place starts the name, not an extension: .profile is numbered .profile1, while
  // a.tar.gz becomes a.tar1.gz.
  std::u16string ext = dot == std::u16string::npos || dot == 0 ? std::u16string() : name.substr(dot);
  name.resize(name.size() - ext.size());
  for (int n = 0;; ++n) {
    CStringW digits;
    if (n) digits.Format(u"%d", n);
    const std::u16string& number = digits.GetStdString();
    // The name part gives way so the file name stays within 255 bytes.
    std::u16string cut = name;
    // The number and extension count towards the limit, and each round cuts afresh from the full
    // name. With 251 ASCII characters plus .txt the name fits; adding 1 makes 256 bytes, so one
    // character goes.
    auto bytes = [&] { return Utf8Bytes(CStringW(cut + number + ext)); };
    while (!cut.empty() && bytes() > 255) cut.pop_back();
    // Cutting by units can split a surrogate pair; the high half left at the end is dropped as
    // well.
    if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();
    CStringW candidate(folder + cut + number + ext);
    if (!Exists(candidate)) {
      path = candidate;
      return true;
    }
    // Bounds the search when every candidate counts as taken; path is then left as it was passed
    // in.
    if (n > 1000000) return false;
  }
}

bool WriteBytesToFile(const CStringW& path, const CStringA& text) {
  // The explicit length keeps any zero bytes inside the text.
  return WriteNewFile(path, std::string(text.GetString(), size_t(text.GetLength())));
}

bool WriteUnicodeTextFile(const CStringW& path, const CStringW& text) {
  return WriteNewFile(path, "\xEF\xBB\xBF", text, std::string());
}
