/*
 * Gives extracted files new names on disk and keeps their records in step with each move.
 * RenameExtractedFiles drives both ways of naming: RenameByFields joins field values into a name,
 * and NumberExtractedFiles puts a number prefix before the present name. Both go down into a
 * record's attachments when the options ask for it, and only after the record's own file has been
 * renamed. Names are cut by their UTF-8 length before the move.
 */
#include "portfolio/RenameFiles.h"

#include "common/ActivityLog.h"
#include "common/DateTime.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "portfolio/PortfolioExtractor.h"

namespace {

// A file name holds at most this many bytes; a unique-name suffix " (N)"
// may still be added to what is built.
constexpr size_t kNameBytes = 255;
// Twelve bytes hold a space, two brackets and a number of up to nine digits.
constexpr size_t kUniqueSuffixBytes = 12;

// The extension of a path with its dot, or empty.
CStringW DottedExtension(const CStringW& path) {
  CStringW ext = GetFileExtension(path);
  return ext.IsEmpty() ? CStringW() : CStringW(u".") + ext;
}

// The name cut so that with the bytes around it it stays a valid file name.
void FitName(CStringW& name, size_t otherBytes) {
  // The sizes are unsigned, so a plain subtraction would wrap to a huge room once the other parts
  // reach 255 bytes; the name is then cut to nothing instead.
  size_t room = otherBytes < kNameBytes ? kNameBytes - otherBytes : 0;
  if (Utf8Bytes(name) > room) CutNameToBytes(name, room);
}

}  // namespace

CStringW GetNameTokenValue(const CStringW& text, const CEmbeddedFileInfo& record, const CEmbeddedFileInfo& parent,
                           bool inherit, int dateFormat) {
  if (text.GetLength() < 2 || text[0] != u'<' || text[text.GetLength() - 1] != u'>') return text;
  CStringW key = text.Mid(1, text.GetLength() - 2);
  CStringW value;
  // The parent is asked only when the record lacks the field altogether. A field that is present
  // but empty gives an empty value.
  if (!record.Fields.Lookup(key, value) && inherit) parent.Fields.Lookup(key, value);
  if (!value.IsEmpty()) {
    CStringW date;
    if (ReformatDateText(value, dateFormat, date)) value = date;
  }
  return value;
}

bool RenameByFields(CEmbeddedFileInfo& record, const CEmbeddedFileInfo& parent, const CAttachmentRenameOptions& options,
                    int maxNameLength, bool firstLevel, CStringW& newPath) {
  CStringW folder = GetFolderPath(record.Path);
  CStringW ext = DottedExtension(record.Path);
  CStringW name;
  for (INT_PTR i = 0; i < options.NameFields.GetSize(); ++i)
    name += GetNameTokenValue(options.NameFields[i], record, parent, !firstLevel, options.DateFormat);
  name.Trim();
  bool moved = false;
  if (!name.IsEmpty()) {
    MakeValidFileName(name);
    // The limit counts UTF-16 units, and zero or less means no limit. With a limit of 64 and a
    // high surrogate as the 64th unit, 63 units remain.
    if (maxNameLength > 0 && name.GetLength() > maxNameLength) {
      name = name.Left(maxNameLength);
      // Never half a surrogate pair.
      if (name[name.GetLength() - 1] >= 0xD800 && name[name.GetLength() - 1] <= 0xDBFF)
        name = name.Left(name.GetLength() - 1);
    }
    // With the extension .pdf, 4 bytes, and the 12 kept for a suffix, 239 bytes are left for the
    // name.
    FitName(name, Utf8Bytes(ext) + kUniqueSuffixBytes);
    newPath = folder + name + ext;
    MakeUniqueCopyName(newPath);
    DWORD error = 0;
    try {
      moved = MoveFileLongPath(record.Path, newPath, error);
    } catch (const std::exception&) {
      moved = false;
    }
    if (moved) {
      // The old name stays known, as it does for attachments: it is the
      // file's original name in the report.
      record.FileName = record.Path;
      record.Path = newPath;
    }
  }
  // Attachments get this record as their parent and may inherit from it, so one without a field of
  // its own takes the parent's value. If this file did not move, its attachments keep their names.
  if (moved && options.RenameAttachmentsByFields) {
    for (INT_PTR i = 0; i < record.Attachments.GetSize(); ++i) {
      CStringW attachmentPath;
      RenameByFields(record.Attachments[i], record, options, maxNameLength, false, attachmentPath);
    }
  }
  return moved;
}

bool NumberExtractedFiles(CEmbeddedFileList& records, const CAttachmentRenameOptions& options, bool firstLevel,
                          int parentNumber) {
  bool result = false;
  const CStringW& separator = options.Separator;
  for (INT_PTR d = 0; d < records.GetSize(); ++d) {
    CEmbeddedFileInfo& record = records[d];
    // With StartNumber 1, separator _ and the texts Doc and Att, the third file gets the prefix
    // 3_Doc_ and its second attachment 3_2_Att_.
    CStringW prefix;
    if (firstLevel)
      prefix.Format(u"%d%s%s%s", options.StartNumber + static_cast<int>(d), separator.GetString(),
                    options.FileText.GetString(), separator.GetString());
    else
      prefix.Format(u"%d%s%d%s%s%s", parentNumber, separator.GetString(), static_cast<int>(d) + 1,
                    separator.GetString(), options.AttachmentText.GetString(), separator.GetString());
    CStringW name = GetFileName(record.Path);
    if (name.IsEmpty()) name = GetFileName(record.FileName);
    // The prefix grows the name: the name part is cut, its extension kept.
    CStringW ext = DottedExtension(name);
    CStringW stem = name.Left(name.GetLength() - ext.GetLength());
    // No room is kept for a unique suffix, as this path adds none.
    FitName(stem, Utf8Bytes(prefix) + Utf8Bytes(ext));
    CStringW newPath = GetFolderPath(record.Path) + prefix + stem + ext;
    result = RenameFolder(record.Path, newPath);
    if (result) {
      record.Path = newPath;
      if (options.NumberAttachments)
        NumberExtractedFiles(record.Attachments, options, false, options.StartNumber + static_cast<int>(d));
    } else {
      CStringW line;
      line.Format(u"Error renaming file: %s to %s", record.Path.GetString(), newPath.GetString());
      LogLine(line);
    }
  }
  return result;
}

bool RenameExtractedFiles(CPortfolioExtractor& extractor, CEmbeddedFileList& records,
                          const CAttachmentRenameOptions& options, bool firstLevel, ProgressMonitor monitor,
                          void* monitorData) {
  if (options.RenameByFields) {
    SetHostProgressDurationAndText(monitor, static_cast<ASInt32>(records.GetSize()), u"Renaming files...", monitorData);
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
      CStringW newPath;
      RenameByFields(records[i], records[i], options, extractor.Settings.MaxNameLength, firstLevel, newPath);
    }
  }
  // Numbering comes last: RenameByFields builds the whole name anew and would drop a number
  // already put before it.
  if (options.NumberFiles) NumberExtractedFiles(records, options, firstLevel, 0);
  return true;
}
