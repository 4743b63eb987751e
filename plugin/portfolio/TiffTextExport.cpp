/*
 * Exports documents as page images and text, in two separate ways. ExportToTiffAndText takes a
 * list of files, has ExportOneFile break each PDF into single-page PDF, TIFF and text files, and
 * writes load files that name those pages. ExportMergedToTiff and ExportMergedToText convert one
 * merged document as a whole, and the TIFF made there is then cut into pages by SplitTiffPages.
 * Exported files are entered in the run's RunOutputs, from which a failed run removes what it
 * wrote.
 */
#include "portfolio/TiffTextExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "merge/FormFlattening.h"
#include "portfolio/ExtractionReport.h"
#include "portfolio/PortfolioExtractor.h"
#include "win/FsPath.h"
#include "win/TiffLibrary.h"

namespace {

// Counted in UTF-8 bytes, not in characters: 255 bytes hold just 85 characters of three bytes
// each.
constexpr size_t kNameBytes = 255;

}  // namespace

// Only the middle part is cut, so the page number and extension survive and the pages of one
// document keep distinct names. The prefix File_2_ takes 7 bytes and the suffix _Page_10.pdf takes
// 12, which leaves 236 for the name.
CStringW PageFileName(const CStringW& prefix, const CStringW& name, int page, const char16_t* extension) {
  CStringW suffix;
  suffix.Format(u"_Page_%d%s", page, extension);
  CStringW part = name;
  // The Opticon lines separate their fields by commas and hold the image path unquoted, so a comma
  // in the file name would shift the fields after it.
  part.Replace(u",", u"_");
  size_t around = Utf8Bytes(prefix) + Utf8Bytes(suffix);
  if (Utf8Bytes(part) + around > kNameBytes) CutNameToBytes(part, around < kNameBytes ? kNameBytes - around : 0);
  return prefix + part + suffix;
}

bool ExportDocumentPages(CPortfolioExtractor& extractor, const CStringW& source, const CStringW& outputFolder,
                         const CStringW& prefix, CStringArrayW& allPagePdfs, CStringArrayW& tiffFiles,
                         CStringArrayW& textFiles, CStringArrayW& batesTexts) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(source)) return false;
  // Zero is the host's answer for a granted permission. It is asked before a page is written, so a
  // refused document leaves no output.
  if (doc.RequestPagePermission(PDPermReqOprAccessible) != 0) return false;
  CStringW name = GetFileNameWithoutExt(source);
  CStringW pdfFolder = outputFolder + u"PDF" + kPathSeparator;
  CStringW tiffFolder = outputFolder + u"TIFF and TEXT" + kPathSeparator;
  bool ok = true;
  DURING
    // Form fields flattened once, before any page is copied, so every page
    // shows its field values alike; the source file itself is never saved.
    FlattenAllPagesByScript(doc);
    int pageCount = doc.GetPageCount();
    for (int i = 0; i < pageCount; ++i) {
      // Each page is put into a new document of its own, which the converters below then export.
      // Pages count from 0 in the host and from 1 in file names: i = 0 gives _Page_1.
      CAcrobatDoc page;
      if (!page.CreateNew()) continue;
      page.InsertPages(doc, PDLastPage, i, 1);
      CStringW pdfPath = pdfFolder + PageFileName(prefix, name, i + 1, u".pdf");
      CStringW tiffPath = tiffFolder + PageFileName(prefix, name, i + 1, u".tif");
      CStringW textPath = tiffFolder + PageFileName(prefix, name, i + 1, u".txt");
      CreateParentFolder(pdfPath);
      CreateParentFolder(tiffPath);
      CStringW bates;
      {
        // Released before its document closes.
        CAcrobatPage first;
        if (page.GetPage(first, 0)) first.GetBatesNumberText(bates);
      }
      // The three outputs of a page do not depend on each other: if one fails, the others are
      // still tried. A path is listed only after its file was written.
      if (page.SaveAs(pdfPath)) {
        allPagePdfs.Add(pdfPath);
        batesTexts.Add(bates);
        extractor.Run.RunOutputs.Add(pdfPath);
      }
      // The second converter is a fallback for the first and writes to the same path, so a page
      // adds at most one text file.
      if (page.ExportWithConverter(textPath, "com.adobe.acrobat.text") ||
          page.ExportWithConverter(textPath, "com.adobe.acrobat.plain-text")) {
        textFiles.Add(textPath);
        extractor.Run.RunOutputs.Add(textPath);
      }
      if (page.ExportWithConverter(tiffPath, "com.adobe.acrobat.tiff")) {
        tiffFiles.Add(tiffPath);
        extractor.Run.RunOutputs.Add(tiffPath);
      }
      page.Close();
    }
    // A raise from the host ends the page loop. Pages written before it are already in RunOutputs,
    // so a failing run can still remove them.
    HANDLER
    ok = false;
  END_HANDLER
  doc.Close();
  return ok;
}

namespace {

// The Opticon lines of one document: a line per page image, keyed by the
// page's Bates number or else the image's name; the first line counts the
// pages.
void WriteOpticonLines(CTextFileWrite& opticon, const CStringArrayW& tiffs, const CStringArrayW& bates) {
  // Three images whose first key is ABC001 give the line ABC001,VOLUME,path,Y,,,3 first; the two
  // lines after it leave the Y and the count empty. The Y marks where a document begins.
  int tiffCount = static_cast<int>(tiffs.GetSize());
  for (int p = 0; p < tiffCount; ++p) {
    // The list of Bates texts may be shorter than that of the images, and a page may have no Bates
    // text; the image's file name without its extension is the key in both cases.
    CStringW key = p < bates.GetSize() ? bates[p] : CStringW();
    if (key.IsEmpty()) key = GetFileNameWithoutExt(tiffs[p]);
    CStringW count;
    if (p == 0) count.Format(u"%d", tiffCount);
    CStringW line;
    line.Format(u"%s,%s,%s,%s,,,%s\n", key.GetString(), u"VOLUME", tiffs[p].GetString(), p == 0 ? u"Y" : u"",
                count.GetString());
    opticon.Write(line);
  }
  opticon.Flush();
}

// The Summation record of one document: its id (counted in pages of the
// documents before it), the folder and its page images.
void WriteSummationRecord(CPortfolioExtractor& x, CTextFileWrite& dii, const CStringW& file, const CStringW& folder,
                          int pagesBefore, const CStringArrayW& tiffs) {
  int tiffCount = static_cast<int>(tiffs.GetSize());
  CStringW line;
  line.Format(u"; Input file name: %s\n", file.GetString());
  dii.Write(line);
  dii.Write(u"@FULLTEXT PAGE\n");
  dii.Write(u"; Edit a record number that comes after @T tag to match your database\n");
  // The id comes from the number of pages before this document: after a first document of three
  // pages, the second is formatted from 3. The number behind the id is this document's own image
  // count.
  line.Format(u"@T %s %d\n", x.Settings.DocumentIdFormat.Format(pagesBefore).GetString(), tiffCount);
  dii.Write(line);
  line.Format(u"@D %s%s\n", folder.GetString(), u"TIFF and TEXT");
  dii.Write(line);
  dii.Write(u"@C HASIMAGE YES\n");
  for (int p = 0; p < tiffCount; ++p) {
    // Names without their folder, since the @D line above already gives it.
    line.Format(u"%s\n", GetFileName(tiffs[p]).GetString());
    dii.Write(line);
  }
  dii.Write(u"\n");
  dii.Flush();
}

// What the export writes besides the pages: its two load files and its
// report, opened together and closed together.
struct CExportListings {
  CTextFileWrite Dii, Opticon, Report;
};

// The n-th file exported page by page, its pages added to the run's lists;
// one that cannot be exported is copied to the copy folder when asked for.
// Answers the number of pages exported.
int ExportOneFile(CPortfolioExtractor& x, CExportListings& out, const CStringW& file, int n, int pagesBefore,
                  CStringArrayW& allPdfs, CStringArrayW& allTiffs, CStringArrayW& allTexts) {
  const CStringW& folder = x.Settings.OutputFolder;
  CStringW prefix;
  // The number keeps the pages of two sources with the same file name apart, as all documents
  // share the output folders.
  prefix.Format(u"File_%d_", n);
  // Kept apart from the run's lists, because the load file writers need the pages of this document
  // alone. They are appended to the run's lists further down.
  CStringArrayW tiffs, texts;
  CStringArrayW bates;
  CStringW line;
  if (!ExportDocumentPages(x, file, folder, prefix, allPdfs, tiffs, texts, bates)) {
    if (x.Settings.CopyUnconvertedAttachments && !x.Settings.CopyFolder.IsEmpty()) {
      CStringW target;
      x.CopyToCopyFolder(file, target);
    }
    line.Format(u"%d - File %s cannot be converted to TIFF/TEXT format due to document security restrictions.\n", n,
                file.GetString());
    out.Report.Write(line);
    out.Report.Flush();
    // Zero leaves the caller's page count as it was, so the next document's id follows the last
    // one that was converted.
    return 0;
  }
  line.Format(u"%d - File %s has been converted to TIFF/TEXT format.\n", n, file.GetString());
  out.Report.Write(line);
  out.Report.Flush();
  allTiffs.Append(tiffs);
  allTexts.Append(texts);
  WriteOpticonLines(out.Opticon, tiffs, bates);
  WriteSummationRecord(x, out.Dii, file, folder, pagesBefore, tiffs);
  // Images are counted, not pages of the source, to agree with the count in the Summation record.
  return static_cast<int>(tiffs.GetSize());
}

// The lists of every page's PDF, TIFF and text file.
void WritePageLists(CPortfolioExtractor& x, const CStringW& tiffFolder, const CStringArrayW& allPdfs,
                    const CStringArrayW& allTiffs, const CStringArrayW& allTexts) {
  CStringW pdfList = x.Settings.OutputFolder + u"PDF" + kPathSeparator + u"LoadFilePDF.txt";
  CStringW tiffList = tiffFolder + u"CasemapLoadFileTIFF.txt";
  CStringW textList = tiffFolder + u"CasemapLoadFileTEXT.txt";
  // If no page was exported, no earlier step has made the PDF folder, and the list is written
  // there all the same.
  CreateParentFolder(pdfList);
  CreateParentFolder(tiffList);
  WriteLinkedFileList(x, pdfList, allPdfs, true);
  WriteLinkedFileList(x, tiffList, allTiffs, true);
  WriteLinkedFileList(x, textList, allTexts, true);
}

}  // namespace

bool ExportToTiffAndText(CPortfolioExtractor& x, const CStringArrayW& files, ProgressMonitor monitor,
                         void* monitorData) {
  CStringW folder = x.Settings.OutputFolder;
  CStringW tiffFolder = folder + u"TIFF and TEXT" + kPathSeparator;
  CStringW diiPath = tiffFolder + u"SummationLoadFile.dii";
  CStringW logPath = tiffFolder + u"OpticonLoadFile.log";
  CStringW reportPath = tiffFolder + u"ConversionReport.txt";
  CreateParentFolder(diiPath);
  CreateParentFolder(logPath);
  // Claimed, not merely found free: runs beside this one into the folder
  // each keep their report.
  COutputNameClaims& claims = x.Claims();
  claims.ClaimFileName(reportPath);
  CExportListings out;
  if (!out.Dii.Open(diiPath, CTextFileBase::UTF_8) || !out.Opticon.Open(logPath, CTextFileBase::UTF_8) ||
      !out.Report.Open(reportPath, CTextFileBase::UTF_8)) {
    // The report's name is given back, because this call ends without a report to hold it.
    claims.Release(reportPath);
    return false;
  }
  // Entered as soon as all three are open and before the first page is exported, so a run that
  // fails midway removes them too.
  x.Run.RunOutputs.Add(diiPath);
  x.Run.RunOutputs.Add(logPath);
  x.Run.RunOutputs.Add(reportPath);

  SetHostProgressDurationAndText(monitor, static_cast<ASInt32>(files.GetSize()), u"Exporting documents...",
                                 monitorData);
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);

  CStringArrayW allPdfs, allTiffs, allTexts;
  int pageCount = 0;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    SetHostProgressValueCheckCancel(monitor, static_cast<ASInt32>(i), monitorData, cancel, cancelData);
    // Other files are passed over but still use up their number: with a.doc and b.pdf in the list,
    // the pages of b.pdf start with File_2_.
    if (GetFileExtension(files[i]).CompareNoCase(u"pdf") != 0) continue;
    // The count is passed on before it grows: documents of 3 and 2 images get 0 and 3 as their
    // pages before.
    pageCount += ExportOneFile(x, out, files[i], static_cast<int>(i) + 1, pageCount, allPdfs, allTiffs, allTexts);
  }
  out.Dii.Close();
  out.Opticon.Close();
  out.Report.Close();
  WritePageLists(x, tiffFolder, allPdfs, allTiffs, allTexts);
  // True says that the export ran, not that each file was converted; a refused file is named in
  // the conversion report.
  return true;
}

// Copies the pages of a TIFF into files of their own, strip by strip in their compressed form, so
// nothing is decoded or loses quality. Answers the number of pages written, or -1 when the input
// or the TIFF library cannot be opened. A page that fails still uses up its name, so the pages
// after it keep the right numbers.
int SplitTiffPages(const CStringW& input, const CStringArrayW& outputs) {
  std::string inPath = FsPathFromWin(input);
  struct stat st {};
  if (stat(inPath.c_str(), &st) != 0) return -1;
  const win::TiffLibrary* tiff = win::Tiff();
  if (!tiff) return -1;
  TIFF* in = tiff->TIFFOpen(inPath.c_str(), "r");
  if (!in) return -1;
  int written = 0;
  INT_PTR page = 0;
  do {
    if (page >= outputs.GetSize()) break;
    std::string outPath = FsPathFromWin(outputs[page++]);
    // In a do-while loop, continue goes on to the condition, which moves to the next page. Tiled
    // pages have no strips to copy and are left out of the count.
    if (tiff->TIFFIsTiled(in)) continue;
    TIFF* out = tiff->TIFFOpen(outPath.c_str(), "w");
    if (!out) continue;
    bool ok = true;
    // TIFFGetField writes through an untyped argument, so the variable has to match the tag's
    // type: 32 bits for the sizes, 16 for the second group, float for the resolutions.
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    float f = 0;
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
      if (tiff->TIFFGetField(in, tag, &u32)) tiff->TIFFSetField(out, tag, u32);
    for (ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC,
                       TIFFTAG_PLANARCONFIG, TIFFTAG_RESOLUTIONUNIT, TIFFTAG_FILLORDER, TIFFTAG_ORIENTATION})
      if (tiff->TIFFGetField(in, tag, &u16)) tiff->TIFFSetField(out, tag, u16);
    uint16_t compression = COMPRESSION_NONE;
    tiff->TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
    // Read and set only for these two compressions, since the library knows the tag only with a
    // codec that uses it. The strips are copied still encoded, so without the predictor a reader
    // would decode them to wrong pixels.
    if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) &&
        tiff->TIFFGetField(in, TIFFTAG_PREDICTOR, &u16))
      tiff->TIFFSetField(out, TIFFTAG_PREDICTOR, u16);
    for (ttag_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION})
      if (tiff->TIFFGetField(in, tag, &f)) tiff->TIFFSetField(out, tag, f);
    // A palette image holds one array for each colour. The pointers lead into memory of the input
    // handle and must not be freed here.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (tiff->TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue))
      tiff->TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    uint64_t* sizes = nullptr;
    tiff->TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &sizes);
    tstrip_t strips = tiff->TIFFNumberOfStrips(in);
    std::vector<unsigned char> buffer;
    for (tstrip_t s = 0; s < strips && ok && sizes; ++s) {
      // Strip sizes are the file's claim: bounded by the file itself.
      if (sizes[s] == 0 || sizes[s] > static_cast<uint64_t>(st.st_size)) {
        ok = false;
        break;
      }
      tmsize_t size = static_cast<tmsize_t>(sizes[s]);
      buffer.resize(static_cast<size_t>(size));
      // A short read counts as a failure, as part of a compressed strip would spoil the page.
      if (tiff->TIFFReadRawStrip(in, s, buffer.data(), size) != size ||
          tiff->TIFFWriteRawStrip(out, s, buffer.data(), size) < 0)
        ok = false;
    }
    if (ok) ok = tiff->TIFFWriteDirectory(out) != 0;
    tiff->TIFFClose(out);
    if (ok) {
      ++written;
    } else {
      // The incomplete file is deleted, so what remains under a page name is a page that was
      // copied whole.
      unlink(outPath.c_str());
    }
  } while (tiff->TIFFReadDirectory(in));
  tiff->TIFFClose(in);
  return written;
}

bool ExportMergedToTiff(CPortfolioExtractor& x, const CStringW& mergedPath, const CStringW& runOutputFolder) {
  bool ok = false;
  DURING
    CAcrobatDoc doc;
    if (doc.OpenDocument(mergedPath)) {
      CStringW folder = runOutputFolder + u"TIFF" + kPathSeparator;
      // The file name is only there to give CreateParentFolder a path inside the folder; no such
      // file is written.
      CreateParentFolder(folder + u"test.txt");
      CStringW path = folder + x.Settings.TiffExportFileName;
      // The setting may carry another extension: its default, TIFF Export.pdf, becomes TIFF
      // Export.tif.
      ReplaceFileExtension(path, u"tif");
      int pageCount = doc.GetPageCount();
      ok = doc.ExportByExtension(path, nullptr);
      doc.Close();
      if (ok) x.Run.RunOutputs.Add(path);
      if (ok) {
        // The host writes one file of all pages; the page list names a file
        // per page, so every file it names is made from that one.
        CStringW name = GetFileNameWithoutExt(x.Settings.TiffExportFileName);
        int width = 1;
        // Counts the digits of the last page number: 9 pages give width 1, 10 give 2 and 120 give
        // 3. Page 7 of 120 is thus named _Page_007, and the files sort by name in page order.
        for (int n = pageCount; n >= 10; n /= 10) ++width;
        CStringArrayW pages;
        for (int i = 1; i <= pageCount; ++i) {
          CStringW page;
          page.Format(u"%s%s_Page_%0*d.tif", folder.GetString(), name.GetString(), width, i);
          pages.Add(page);
          // Entered before the split makes the files, so that pages from a split that stops
          // partway are known to the run as well.
          x.Run.RunOutputs.Add(page);
        }
        // A page that could not be copied, or the answer -1, makes the whole export fail, and the
        // load file is then not written, as it would name files that do not exist.
        ok = SplitTiffPages(path, pages) == pageCount;
        if (ok && x.Settings.CreateTiffLoadFile) WriteTiffLinkedFileList(x, folder, pageCount);
      }
      if (!ok && x.Settings.ShowMergeErrors) AlertNote(u"Conversion to TIFF format did not complete successefully.");
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool ExportMergedToText(CPortfolioExtractor& x, const CStringW& mergedPath, const CStringW& runOutputFolder) {
  bool ok = false;
  // The name is claimed before the export writes it, so runs beside this
  // one into the folder each keep their text; an export that fails gives
  // it back.
  COutputNameClaims& claims = x.Claims();
  // Declared outside the guarded block, so it can still be read after the handler. If it is empty
  // there, the document did not open and no name was claimed.
  CStringW path;
  DURING
    CAcrobatDoc doc;
    if (doc.OpenDocument(mergedPath)) {
      path =
          runOutputFolder + u"TEXT" + kPathSeparator + GetFileNameWithoutExt(x.Settings.MergedDocumentName) + u".txt";
      CreateParentFolder(path);
      claims.ClaimFileName(path);
      ok = doc.ExportWithConverter(path, "com.adobe.acrobat.plain-text");
      doc.Close();
      // After a success the claim is kept, so the name stays taken for as long as the run holds
      // its claims.
      if (ok) x.Run.RunOutputs.Add(path);
      if (!ok && x.Settings.ShowMergeErrors) AlertNote(u"Conversion to text format did not complete successefully.");
    }
    HANDLER
    ok = false;
  END_HANDLER
  if (!ok && !path.IsEmpty()) claims.Release(path);
  return ok;
}
