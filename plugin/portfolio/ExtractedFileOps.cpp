/*
 * Handles single files around an extraction run: writes one-page PDFs in place of attachments that
 * could not be used, strips links and attachments from a PDF and saves it under its own path, and
 * fills records from files on disk. Both placeholder functions go through one helper and differ
 * only in their message; the extractor lends them its name claims. The remaining functions share
 * no state and need no order of calls.
 */
#include "portfolio/ExtractedFileOps.h"

#include "common/DateTime.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/MD5.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "portfolio/PortfolioExtractor.h"

namespace {

// The pattern must take a string and then an unsigned 64-bit number, because the file name and the
// size are passed to Format in that order.
bool CreatePlaceholder(COutputNameClaims& claims, const char16_t* pattern, const CEmbeddedFileInfo& record,
                       CStringW& path) {
  CAcrobatDoc doc;
  if (!doc.CreateNew()) return false;
  CAcrobatPage page;
  // Page coordinates are 16.16 fixed-point numbers in points; 612 by 792 points at 72 to the inch
  // gives 8.5 by 11 inches.
  ASFixedRect letter{0, 792 << 16, 612 << 16, 0};
  if (!doc.CreatePage(page, -1, letter)) return false;
  CStringW message;
  message.Format(pattern, GetFileName(record.Path).GetString(), static_cast<unsigned long long>(record.Size));
  StampStubText(doc, 0, message);
  // Claimed, not merely found free: a run beside this one keeps its file.
  claims.ClaimFileName(path);
  if (doc.SaveAs(path)) return true;
  // Nothing was saved under the name, so the claim is given back.
  claims.Release(path);
  return false;
}

}  // namespace

bool CreateUnconvertiblePlaceholder(CPortfolioExtractor& x, const CEmbeddedFileInfo& record, CStringW& path) {
  return CreatePlaceholder(x.Claims(), u"Attachment %s (%llu Bytes) cannot be converted to PDF format.", record, path);
}

bool CreateUnusablePlaceholder(CPortfolioExtractor& x, const CEmbeddedFileInfo& record, CStringW& path) {
  return CreatePlaceholder(x.Claims(), u"Security settings or invalid file format do not permit using %s (%llu Bytes).",
                           record, path);
}

bool RemoveLinksAndAttachmentsFromFile(const CStringW& path) {
  bool saved = false;
  // An exception the host raises in this block jumps to the handler and becomes a false result.
  DURING
    CAcrobatDoc doc;
    if (doc.Open(path) && doc.RemoveLinkAndAttachmentAnnots()) {
      PDDocSetFlags(doc.GetPDDoc(), 0x803);
      // The document-level attachments go too: what was attached is no
      // longer in the file.
      PDNameTree tree = PDDocGetNameTree(doc.GetPDDoc(), ASAtomFromString("EmbeddedFiles"));
      if (PDNameTreeIsValid(tree)) {
        CosObj names = CosDictGetKeyString(doc.GetCatalog(), "Names");
        if (CosObjGetType(names) == CosDict) CosDictRemoveKeyString(names, "EmbeddedFiles");
      }
      saved = doc.SaveToPath(path, false);
    }
    HANDLER
    saved = false;
  END_HANDLER
  return saved;
}

bool FillEmbeddedFileInfoFromFile(const CStringW& path, CEmbeddedFileInfo& record) {
  record.Path = path;
  // A folder or a missing file leaves Path as the one field set and still returns true, so true
  // does not mean that a digest or size was found.
  if (IsFolder(path)) return true;
  if (!FileExists(path)) return true;
  CKVLMD5 md5;
  ULONGLONG bytes = 0;
  CStringW digest;
  if (md5.GetFileMD5(path, digest, false, &bytes)) record.MD5 = digest;
  // The whole size: files past 4 GiB keep every bit of it.
  ASFileSysItemPropsRec props{};
  props.size = sizeof(props);
  if (GetHostItemProps(path, &props)) {
    // The high half is widened before the shift, or its bits would be lost: high 1 and low 5 give
    // 4294967296 + 5 = 4294967301.
    record.Size = (static_cast<uint64_t>(props.fileSizeHigh) << 32) | props.fileSizeLow;
    CTime time;
    if (props.creationDateKnown && HostTimeRecToTime(props.creationDate, time))
      record.CreationDate = time.Format(u"D:%Y%m%d%H%M%S");
    if (props.modDateKnown && HostTimeRecToTime(props.modDate, time)) record.ModDate = time.Format(u"D:%Y%m%d%H%M%S");
  }
  return true;
}

bool CanModifyPdfFile(const CStringW& path) {
  bool allowed = false;
  DURING
    allowed = IsDocumentModifiable(path);
    HANDLER
    allowed = false;
  END_HANDLER
  return allowed;
}

void WriteMergeMessageItem(const CStringW* message, CTextFileWrite* report) {
  if (!report || !message) return;
  CStringW item;
  item.Format(u"<li>%s</li>\n", EscapeHtml(*message).GetString());
  report->Write(item);
  report->Flush();
}
