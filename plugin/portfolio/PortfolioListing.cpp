// The metadata listing of portfolios: one line per embedded file, nothing
// extracted.
#include <filesystem>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/StringUtils.h"
#include "document/AcrobatDoc.h"
#include "portfolio/EmbeddedFiles.h"
#include "portfolio/ExtractionReport.h"
#include "portfolio/ExtractionRun.h"
#include "portfolio/PortfolioExtractor.h"
#include "win/FsPath.h"

namespace {

// The entries of one input; false when it does not open or its walk fails.
bool ListInput(const CInputPortfolioDescription& input, CEmbeddedFileList& entries) {
  // A false answer makes both callers go on to the next input, so one that fails gives neither
  // columns nor rows, even if some of its entries were collected before the walk failed.
  CAcrobatDoc doc;
  if (!doc.Open(input.FilePath)) return false;
  bool ok = CollectEmbeddedFiles(doc, entries);
  doc.Close();
  return ok;
}

// EscapeXml works in place, hence the copy. The cell is typed String, so a spreadsheet keeps a
// hash or a text that looks like a number as it was written.
CStringW XmlCell(const CStringW& value) {
  CStringW escaped = value;
  EscapeXml(escaped);
  CStringW cell;
  cell.Format(u"<ss:Cell><ss:Data ss:Type=\"String\">%s</ss:Data></ss:Cell>\n", escaped.GetString());
  return cell;
}

// The extra columns of the listing: every field name of the inputs'
// entries, in the order first met.
void CollectListingColumns(const CPortfolioExtractor& x, CStringArrayW& columns) {
  // The map serves as a set of the names met, while the array keeps their order. Entries with the
  // fields From and To, then To and Date, give the columns From, To, Date if the maps hand them
  // out in that order.
  CMapStringToStringW seen;
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i) {
    CEmbeddedFileList entries;
    if (!ListInput(x.Inputs[i], entries)) continue;
    for (INT_PTR e = 0; e < entries.GetSize(); ++e) {
      POSITION pos = entries[e].Fields.GetStartPosition();
      while (pos) {
        CStringW key, value, unused;
        entries[e].Fields.GetNextAssoc(pos, key, value);
        if (seen.Lookup(key, unused)) continue;
        seen.SetAt(key, key);
        columns.Add(key);
      }
    }
  }
}

// Workbook, Worksheet and Table are left open here; ExportPortfolioListing closes them after the
// last row. The seven fixed widths belong to the seven fixed names below, and WriteXmlRow has to
// write its cells in that same order.
void WriteXmlHeader(CTextFileWrite& out, const CStringArrayW& columns) {
  out.Write(u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
  out.Write(u"<?mso-application progid=\"Excel.Sheet\"?>\n");
  out.Write(
      u"<ss:Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      u"xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n");
  out.Write(u"<ss:Worksheet ss:Name=\"Sheet1\">\n<ss:Table>\r\n");
  out.Write(u"<ss:Column ss:Width=\"100\"/>\n");
  out.Write(u"<ss:Column ss:Width=\"200\"/>\n");
  out.Write(u"<ss:Column ss:Width=\"200\"/>\n");
  out.Write(u"<ss:Column ss:Width=\"100\"/>\n");
  out.Write(u"<ss:Column ss:Width=\"100\"/>\n");
  out.Write(u"<ss:Column ss:Width=\"60\"/>\n");
  out.Write(u"<ss:Column ss:Width=\"120\"/>\n");
  // One width for each extra column. In this format the column elements have to stand before the
  // first row of the table.
  for (INT_PTR c = 0; c < columns.GetSize(); ++c) out.Write(u"<ss:Column ss:Width=\"200\"/>\n");
  out.Write(u"<ss:Row>\r\n");
  for (const char16_t* name :
       {u"Portfolio", u"Filename", u"Description", u"Created", u"Modified", u"Size", u"MD5 Hash"})
    out.Write(XmlCell(name));
  for (INT_PTR c = 0; c < columns.GetSize(); ++c) out.Write(XmlCell(columns[c]));
  out.Write(u"</ss:Row>\r\n");
}

// No line end follows the header, because WriteCsvRow starts its row with one. A listing without
// entries is therefore the header alone.
void WriteCsvHeader(CTextFileWrite& out, const CStringArrayW& columns) {
  out.Write(u"Package Name,File Name,Description,Creation Date,Last Modified,File Size (Bytes), MD5 Hash");
  for (INT_PTR c = 0; c < columns.GetSize(); ++c) {
    out.Write(u",");
    out.Write(QuoteCsvField(columns[c]));
  }
}

void WriteXmlRow(CTextFileWrite& out, const CStringW& portfolio, const CEmbeddedFileInfo& entry,
                 const CStringArrayW& columns) {
  out.Write(u"<ss:Row>\r\n");
  out.Write(XmlCell(portfolio));
  out.Write(XmlCell(entry.Path));
  out.Write(XmlCell(entry.Description));
  out.Write(XmlCell(FormatReportDate(entry.CreationDate)));
  out.Write(XmlCell(FormatReportDate(entry.ModDate)));
  CStringW line;
  // Typed Number, unlike the other cells, so that a spreadsheet can sort and add up the sizes. The
  // cast makes the argument match %llu.
  line.Format(u"<ss:Cell><ss:Data ss:Type=\"Number\">%llu</ss:Data></ss:Cell>\n",
              static_cast<unsigned long long>(entry.Size));
  out.Write(line);
  out.Write(XmlCell(entry.MD5));
  // A cell is written for every column, whether or not the entry has that field; leaving one out
  // would shift the cells after it to the left.
  for (INT_PTR c = 0; c < columns.GetSize(); ++c) out.Write(XmlCell(entry.GetFieldValue(columns[c])));
  out.Write(u"</ss:Row>\r\n");
}

void WriteCsvRow(CTextFileWrite& out, const CStringW& portfolio, const CEmbeddedFileInfo& entry,
                 const CStringArrayW& columns) {
  // Quoted too: a locale's date text may hold a comma.
  CStringW created = FormatReportDate(entry.CreationDate);
  CStringW modified = FormatReportDate(entry.ModDate);
  CStringW line;
  // The quoted temporaries live until the end of this whole statement, so the pointers passed to
  // Format stay valid while it runs.
  line.Format(u"\n%s,%s,%s,%s,%s,%llu,%s", QuoteCsvField(portfolio).GetString(), QuoteCsvField(entry.Path).GetString(),
              QuoteCsvField(entry.Description).GetString(), QuoteCsvField(created).GetString(),
              QuoteCsvField(modified).GetString(), static_cast<unsigned long long>(entry.Size),
              QuoteCsvField(entry.MD5).GetString());
  out.Write(line);
  for (INT_PTR c = 0; c < columns.GetSize(); ++c) {
    CStringW value = QuoteCsvField(entry.GetFieldValue(columns[c]));
    // Trimmed after quoting, so blanks inside the quotes are kept.
    value.Trim();
    out.Write(u",");
    out.Write(value);
  }
}

}  // namespace

// Lists the inputs in two passes, since the header needs the field names of all inputs before the
// first row can be written. Each input is opened twice for this, and the entries of one input at a
// time are held in memory.
bool ExportPortfolioListing(CPortfolioExtractor& x, CStringW* failure) {
  // Comes before the checks, so a refused call also leaves the counters at zero.
  x.ResetRun();
  auto refuse = [failure](const CStringW& why) {
    if (failure) *failure = why;
    return false;
  };
  if (x.ListingFile.IsEmpty()) return refuse(u"No file was given for the listing.");
  // Opening the listing empties it: were it one of the inputs, that input
  // would be lost before it is read.
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i)
    if (IsSameFile(x.ListingFile, x.Inputs[i].FilePath))
      return refuse(u"The listing would replace one of its inputs: " + x.ListingFile);
  CTextFileWrite out;
  if (!out.Open(x.ListingFile, CTextFileBase::UTF_8)) return refuse(NotWrittenText(u"The listing", x.ListingFile, out));
  // The extension picks the format, whatever its case: LIST.XML becomes a spreadsheet, and another
  // extension, or none, gives CSV.
  CStringW ext = GetFileExtension(x.ListingFile);
  ext.MakeLower();
  bool xml = ext == u"xml";

  try {
    // First pass: the columns; second: the rows.
    CStringArrayW columns;
    CollectListingColumns(x, columns);
    if (xml) WriteXmlHeader(out, columns);
    else WriteCsvHeader(out, columns);
    for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i) {
      CEmbeddedFileList entries;
      if (!ListInput(x.Inputs[i], entries)) continue;
      for (INT_PTR e = 0; e < entries.GetSize(); ++e) {
        ++x.Counters.FileCount;
        if (xml) WriteXmlRow(out, x.Inputs[i].FilePath, entries[e], columns);
        else WriteCsvRow(out, x.Inputs[i].FilePath, entries[e], columns);
      }
    }
    if (xml) out.Write(u"</ss:Table>\n</ss:Worksheet></ss:Workbook>\n");
    // The listing counts as written only once Close succeeds. A false answer drops out of the try
    // block and shares the failure path below with a write that threw.
    if (out.Close()) return true;
  } catch (const CTextFileException&) {
    // The file was closed by the failed write and nothing was put in place.
  }
  // The rows counted so far stand in no listing, so the caller must not see them as listed.
  x.Counters.FileCount = 0;
  return refuse(NotWrittenText(u"The listing", x.ListingFile, out));
}
