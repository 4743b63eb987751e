#include "reports/TocPages.h"

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/RegularExpression.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"
#include "document/Conversion.h"
#include "document/LinkAnnot.h"
#include "document/LinkRewrite.h"
#include "document/PageSelection.h"

namespace {

CStringW DefaultCss() {
  CStringW css =
      u"/* DEFAULT SETTINGS: TOC WITH PAGE NUMBERS AND LEADERS */ \n"
      u"body { color: #404040; padding:1cm; padding-top:0cm; font-family:Helvetica; font-size: medium; }\n"
      u"ol.toc { max-width: 100%; padding: 0; overflow-x: hidden; list-style: none; }\n"
      u"ol.toc li.item::after { float: left; width: 0; white-space: nowrap; content: \"";
  for (int i = 0; i < 100; ++i) css += u". ";
  css +=
      u"\"}\n"
      u"span.label { padding-right: 0.33em; background: white; }\n"
      u"span.page { float: right; padding-left: 0.33em; background: white; position: relative; z-index: 1 }\n"
      u"h1 { font-size: 40pt; border-bottom: 0.2cm solid; }\n"
      u"a { text-decoration:none; color: #404040; }\n"
      u"#level1 { font-size: x-large; margin-top: 0.20cm; margin-bottom: 0.20cm; }\n";
  for (int level = 2; level <= 8; ++level) {
    CStringW line;
    line.Format(u"#level%d { margin-left: %dcm; }\n", level, level - 1);
    css += line;
  }
  return css;
}

// The trimmed text, or the default when it is empty.
CStringW OrDefault(CStringW text, const CStringW& fallback) {
  text.Trim();
  return text.IsEmpty() ? fallback : text;
}

// Converts the contents into `target`; its page count, or -1 on failure.
int MakeContents(CRun& run, CAcrobatDoc& doc, CAcrobatDoc& target, const CStringW& css, const CStringW& header,
                 const CStringW& footer, int pageOffset) {
  if (!WriteTocHtml(run, doc, target, css, header, footer, pageOffset)) return -1;
  return target.GetPageCount();
}

}  // namespace

BOOL GetDefaultTocStyle(CStringW& css, CStringW& header, CStringW& footer) {
  css = DefaultCss();
  header = u"<h1>Contents</h1>\n";
  footer = u"<hr>";
  return TRUE;
}

BOOL LoadTocSettings(const CStringW& path, CStringW& css, CStringW& header, CStringW& footer, CStringW& bookmark,
                     CStringW& coverPageFile) {
  css.Empty();
  header.Empty();
  footer.Empty();
  bookmark.Empty();
  coverPageFile.Empty();
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return FALSE;
  CabGetText(css, "CSS", cab.get());
  CabGetText(header, "Header", cab.get());
  CabGetText(footer, "Footer", cab.get());
  CabGetText(bookmark, "Bookmark", cab.get());
  CabGetText(coverPageFile, "CoverPageFile", cab.get());
  return TRUE;
}

BOOL SaveTocSettings(const CStringW& path, const CStringW& css, const CStringW& header, const CStringW& footer,
                     const CStringW& bookmark, const CStringW& coverPageFile) {
  HostCab cab(ASCabNew());
  ASCabPutInt(cab.get(), "Version", 1);
  CabPutText("CSS", cab.get(), css);
  CabPutText("Header", cab.get(), header);
  CabPutText("Footer", cab.get(), footer);
  CabPutText("Bookmark", cab.get(), bookmark);
  CabPutText("CoverPageFile", cab.get(), coverPageFile);
  return WriteCabToFile(path, cab.get());
}

void WriteTocItem(CTextFileWrite& file, PDBookmark bookmark, int pageOffset) {
  CStringW label = GetBookmarkTitle(bookmark);
  EscapeXml(label);
  int level = PDBookmarkGetIndent(bookmark) + 1;
  int anchor = static_cast<int>(CosObjGetID(PDBookmarkGetCosObj(bookmark)));
  int page = -1;
  CStringW line;
  if (GetBookmarkGoToPage(bookmark, page) && page >= 0)
    // The blank between label and number keeps them apart where a layout
    // engine does not float the number to the right.
    line.Format(
        u"<li class=\"item\" id=\"level%d\"><a href=\"aaaa%d\"><span class=\"label\">%s</span> "
        u"<span class=\"page\">%d</span></a></li>",
        level, anchor, label.GetString(), page + pageOffset + 1);
  else
    line.Format(u"<li class=\"nopage\" id=\"level%d\"><a href=\"aaaa%d\"><span class=\"label\">%s</span></a></li>",
                level, anchor, label.GetString());
  file.WriteLine(line);
}

BOOL WriteTocHtml(CRun& run, CAcrobatDoc& source, CAcrobatDoc& target, const CStringW& css, const CStringW& header,
                  const CStringW& footer, int pageOffset) {
  CStringW defaultCss, defaultHeader, defaultFooter;
  GetDefaultTocStyle(defaultCss, defaultHeader, defaultFooter);
  CStringW useCss = OrDefault(css, defaultCss);
  CStringW useHeader = OrDefault(header, defaultHeader);
  CStringW useFooter = OrDefault(footer, defaultFooter);

  CStringW path;
  if (!GetHostTempFilePath(path) || path.IsEmpty()) return FALSE;
  path += u"toc.htm";
  // Claimed, not merely found free: the page is written, converted and
  // deleted under this name, and no other run may write the same one.
  COutputNameClaims& claims = run.Claims();
  claims.ClaimFileName(path);
  {
    CTextFileWrite file;
    if (!file.Open(path, CTextFileBase::UTF_8, CTextFileWrite::Mode::WholeFile)) {
      claims.Release(path);
      return FALSE;
    }
    try {
      file.WriteLine(u"<!DOCTYPE html>\n<html><head><style>\n");
      file.WriteLine(useCss);
      file.WriteLine(u"\n</style></head><body>\n");
      if (!useHeader.IsEmpty()) file.Write(useHeader);
      file.Write(u"<ol class=\"toc\">");
      PDBookmark root;
      CBookmarkList bookmarks;
      if (source.GetBookmarkRoot(root)) CollectBookmarkDescendants(root, bookmarks);
      for (INT_PTR i = 0; i < bookmarks.GetSize(); ++i) WriteTocItem(file, bookmarks[i], pageOffset);
      file.Write(u"</ol>");
      if (!useFooter.IsEmpty()) file.Write(useFooter);
      file.WriteLine(u"\n</body>\n</html>");
      file.Close();
    } catch (const CTextFileException&) {
      DeleteFolderTree(path);
      claims.Release(path);
      return FALSE;
    }
  }
  CStringArrayW noExclusions;
  bool converted = ConvertFileToPdfW(target, path, u"html", noExclusions);
  // The run's next contents page may take the name again. It is given
  // back while the page still stands under it, so that no run takes it in
  // between.
  claims.Release(path);
  DeleteFolderTree(path);
  return converted;
}

bool TocLinkProc(int, int, bool, PDAnnot annot, void* clientData) {
  PDDoc doc = static_cast<PDDoc>(clientData);
  DURING
    PDAction action = PDLinkAnnotGetAction(annot);
    if (!PDActionIsValid(action) || PDActionGetSubtype(action) != ASAtomFromString("URI")) E_RETURN(true);
    CAcrobatAction reader;
    reader.m_action = action;
    reader.m_doc = doc;
    CStringW uri;
    reader.GetURI(uri);
    // Only the anchors the contents were written with are rewired; other
    // links (a web link written in a header, say) keep their action and look.
    CRegularExpression anchor;
    CStringW number;
    if (!anchor.CompileNoCaseW(u"^aaaa(\\d+)$") || !anchor.GetGroupW(uri, 0, 1, number)) E_RETURN(true);

    CLinkAppearance look;
    look.m_highlight = 'I';
    look.m_borderStyle = 'U';
    look.m_borderWidth = 0;
    look.m_color.space = PDDeviceRGB;  // black
    CLinkAnnot(annot).ApplyAppearance(look);

    PDAction copy{};
    // Object numbers beyond the document's own lead nowhere.
    long long objectNumber = 0;
    for (char16_t digit : number.GetStdString()) {
      objectNumber = objectNumber * 10 + (digit - u'0');
      if (objectNumber > 0x7FFFFFFF) break;
    }
    CosObj object = objectNumber <= 0x7FFFFFFF ? CosDocGetObjByID(PDDocGetCosDoc(doc), static_cast<CosID>(objectNumber))
                                               : CosNewNull();
    if (CosObjGetType(object) != CosNull) {
      PDBookmark bookmark = PDBookmarkFromCosObj(object);
      if (PDBookmarkIsValid(bookmark)) {
        PDAction target = PDBookmarkGetAction(bookmark);
        if (PDActionIsValid(target)) copy = DuplicateAction(target, false);
      }
    }
    PDLinkAnnotSetAction(annot, PDActionIsValid(copy) ? copy : PDAction{});
    HANDLER
    // A number that leads to no object, or an object that is no bookmark,
    // leaves the link without an action.
    DURING
      PDLinkAnnotSetAction(annot, PDAction{});
      HANDLER
      // The link keeps whatever action the host left on it.
    END_HANDLER
  END_HANDLER
  return true;
}

BOOL CreateTocDocument(CRun& run, CAcrobatDoc& doc, const CStringW& css, const CStringW& header, const CStringW& footer,
                       const CStringW& bookmarkTitle, const CStringW& coverPageFile, BOOL pad) {
  if (!doc.GetPDDoc()) return FALSE;
  CAcrobatDoc cover;
  int coverCount = 0;
  if (!coverPageFile.IsEmpty() && cover.OpenDocument(coverPageFile)) coverCount = cover.GetPageCount();

  // First pass: how many pages the contents take.
  int contentsCount;
  {
    CAcrobatDoc scratch;
    contentsCount = MakeContents(run, doc, scratch, css, header, footer, coverCount);
    scratch.Close();
  }
  if (contentsCount <= 0) return FALSE;
  bool blankPage = pad && (contentsCount + coverCount) % 2 != 0;
  int before = contentsCount + coverCount + (blankPage ? 1 : 0);

  // Second pass, numbered as the pages will be. A contents list that came
  // out longer this time (wider numbers) still gets the pages it needs.
  CAcrobatDoc contents;
  int secondCount = MakeContents(run, doc, contents, css, header, footer, before);
  if (secondCount <= 0) return FALSE;
  contentsCount = secondCount;

  if (coverCount > 0) {
    if (!contents.InsertPages(cover, -1, 0, coverCount)) return FALSE;
    cover.Close();
  }
  int inserted = contents.GetPageCount();
  if (!doc.InsertPages(contents, -1, 0, inserted)) return FALSE;
  if (blankPage && !doc.InsertBlankPage(inserted - 1)) return FALSE;

  // Only the contents pages are rewired and stripped: cover pages keep
  // their links and their content as they were.
  CPageSelection selection;
  selection.PageSelection = 2;
  selection.FirstPage = coverCount;
  selection.LastPage = inserted - 1;
  if (!UpdateLinksOnPages(doc, selection, TocLinkProc, nullptr, doc.GetPDDoc())) return FALSE;
  for (int i = coverCount; i < inserted; ++i) {
    CAcrobatPage page;
    if (doc.GetPage(page, i)) page.RemoveContainersByTag("Artifact");
  }
  if (!bookmarkTitle.IsEmpty()) doc.AddBookmark(0, bookmarkTitle, 0);
  contents.Close();
  return TRUE;
}
