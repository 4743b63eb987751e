#include "reports/ProcessingReport.h"

#include <string>
#include <utility>

#include "common/Filename.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "reports/HtmlReportFile.h"
#include "reports/XLSReportWriter.h"
#include "win/FsPath.h"

namespace {

const char16_t kReportTitle[] = u"Folinar Processing Report";

// A link to the path with the path as its text, both safe in mark-up.
CStringW FileLink(const CStringW& path) {
  CStringW link = u"<a href=\"" + TextToHtml(FileUriFromPath(path)) + u"\">" + TextToHtml(path) + u"</a>";
  return link;
}

}  // namespace

namespace {

// Every byte of the file-system path is an ASCII character of the URI or
// escaped as one.
CStringW EscapeUriPath(const std::string& fs) {
  static const char hex[] = "0123456789ABCDEF";
  std::u16string out;
  out.reserve(fs.size());
  for (unsigned char c : fs) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (unreserved) {
      out += char16_t(c);
    } else {
      out += u'%';
      out += char16_t(hex[c >> 4]);
      out += char16_t(hex[c & 0xF]);
    }
  }
  return CStringW(std::move(out));
}

}  // namespace

CStringW FileUriFromPath(const CStringW& path) { return u"file://" + EscapeUriPath(FsPathFromWin(path)); }

CStringW UriFromRelativePath(const CStringW& relativePath) {
  // Its parts joined by "/"; a name is never read as a drive.
  CStringW parts = relativePath;
  parts.Replace(u"\\", u"/");
  return EscapeUriPath(ToUtf8(parts.GetStdString()));
}

CStringW RelativeUriFromPath(const CStringW& path, const CStringW& pageFolder) {
  return UriFromRelativePath(GetRelativePath(path, pageFolder));
}

BOOL WriteProcessingReport(CRun& run, const CStringW& reportPath, const CStringW& heading, const CStringArrayW& inputs,
                           const CStringW& outputFolder, int show, CStringW* pdfPath) {
  if (pdfPath) pdfPath->Empty();
  {
    CTextFileWrite file;
    if (!file.Open(reportPath, CTextFileBase::UTF_8, CTextFileWrite::Mode::WholeFile)) return FALSE;
    // The heading and the paths are escaped and the links are file URIs, so
    // that no name can add mark-up or cut a link short.
    file.Write(CStringW(u"<html><head><title>") + kReportTitle +
               u"</title></head><style media=\"screen\" type=\"text/css\">body {font-family: Arial;}</style></head>\n");
    file.Write(u"<body>\n");
    file.Write(u"<h1>" + TextToHtml(heading) + u"</h1>\n");
    file.Write(u"<p>\n");
    ReportFacts facts = GetReportFacts();
    const std::pair<const char16_t*, const CStringW*> lines[] = {
        {u"Processing Date", &facts.m_date},          {u"User Name", &facts.m_user},
        {u"Computer Name", &facts.m_computer},        {u"Adobe Acrobat Version", &facts.m_hostVersion},
        {u"Software Build Date", &facts.m_buildDate},
    };
    for (const auto& [label, value] : lines)
      file.Write(CStringW(u"<h4>") + label + u": " + TextToHtml(*value) + u"</h4>");
    file.Write(u"</p>\n");
    if (inputs.GetSize() > 0) {
      file.Write(u"<h4>Input File(s)/Folder(s):</h4>\n");
      for (INT_PTR i = 0; i < inputs.GetSize(); ++i) file.Write(FileLink(inputs[i]) + u"<br />");
    }
    if (!outputFolder.IsEmpty()) file.Write(u"<h4>Output Folder: " + FileLink(outputFolder) + u"</h4>\n");
    file.Write(u"</body>\n</html>\n");
    file.Close();
  }

  bool saved = false;
  return SaveReportAsPdf(run, reportPath, show != 0, saved, pdfPath) ? TRUE : FALSE;
}

bool SaveReportAsPdf(CRun& run, const CStringW& reportPath, bool show, bool& saved, CStringW* savedPath) {
  saved = false;
  if (savedPath) savedPath->Empty();
  CAcrobatDoc doc;
  CStringArrayW noExclusions;
  if (!ConvertFileToPdfW(doc, reportPath, u"txt", noExclusions)) return false;
  CStringW pdfPath = reportPath;
  ReplaceFileExtension(pdfPath, u"pdf");
  // Claimed, not merely found free: a run beside this one may save its
  // report's PDF into the same folder at the same time.
  COutputNameClaims& claims = run.Claims();
  claims.ClaimFileName(pdfPath);
  doc.SetKeepOpen(false);
  saved = doc.SaveAs(pdfPath);
  if (!saved) {
    // No empty file is left where the PDF was not written.
    claims.Release(pdfPath);
    return true;
  }
  if (savedPath) *savedPath = pdfPath;
  if (saved && show) {
    doc.Close();
    ShowFileInViewer(pdfPath);
    PumpPendingMessages(nullptr);
  }
  return true;
}
