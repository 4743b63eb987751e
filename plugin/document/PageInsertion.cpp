// CAcrobatDoc page operations: making pages, inserting and replacing pages
// from other documents, moving, reversing and interleaving pages, listing
// page sizes and reading the text of a page area.
#include <functional>
#include <vector>

#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

namespace {

// The rules the insert and replace operations share: nothing to do (true)
// when the source start is past the source's pages; the count cut to what
// the source has from the start on; a host error gives false.
bool CopyPagesFrom(PDDoc target, CAcrobatDoc& source, int sourceStart, int count,
                   const std::function<void(PDDoc source, int count)>& call) {
  if (!target || !source.GetPDDoc()) return false;
  int sourceCount = source.GetPageCount();
  if (sourceStart >= sourceCount) return true;
  if (sourceStart + count - 1 >= sourceCount) count = sourceCount - sourceStart;
  DURING
    call(source.GetPDDoc(), count);
    HANDLER
    return false;
  END_HANDLER
  return true;
}

}  // namespace

bool CAcrobatDoc::CreatePage(CAcrobatPage& page, int afterPage, const ASFixedRect& mediaBox) {
  if (!m_doc) return false;
  DURING
    page.Attach(PDDocCreatePage(m_doc, afterPage, mediaBox));
    HANDLER
    return false;
  END_HANDLER
  return true;
}

// The new page takes the size of the page it follows. A document without
// pages gets a page 612 points wide and 828 high: deliberately not US
// Letter's 792 (nor the host's size for a page without a media box), the
// size such a first page is made at.
bool CAcrobatDoc::InsertBlankPage(int afterPage) {
  if (!m_doc) return false;
  int count = GetPageCount();
  CAcrobatPage page;
  if (count == 0) {
    // Left, top, right, bottom, as the host orders a rectangle.
    ASFixedRect first{0, 0, 612 << 16, 828 << 16};
    return CreatePage(page, -1, first);
  }
  if (afterPage < 0 || afterPage >= count) afterPage = count - 1;
  ASFixedRect crop{};
  DURING
    CAcrobatPage previous;
    previous.Attach(PDDocAcquirePage(m_doc, afterPage));
    previous.GetCropBox(crop);
    HANDLER
    return false;
  END_HANDLER
  return CreatePage(page, afterPage, crop);
}

bool CAcrobatDoc::InsertPages(CAcrobatDoc& source, int afterPage, int sourceStart, int count) {
  return InsertPagesWithFlags(source, afterPage, sourceStart, count, 0);
}

bool CAcrobatDoc::InsertPagesWithFlags(CAcrobatDoc& source, int afterPage, int sourceStart, int count,
                                       ASUns16 insertFlags) {
  return CopyPagesFrom(m_doc, source, sourceStart, count, [&](PDDoc from, int n) {
    PDDocInsertPages(m_doc, afterPage, from, sourceStart, n, insertFlags, nullptr, nullptr, nullptr, nullptr);
  });
}

bool CAcrobatDoc::InsertPageList(CAcrobatDoc& source, int afterPage, const std::vector<ASInt32>& pages,
                                 CancelProc cancel, void* cancelData) {
  if (!m_doc || !source.GetPDDoc()) return false;
  if (pages.empty()) return true;
  DURING
    PDDocInsertPageList(m_doc, afterPage, source.GetPDDoc(), pages.data(), static_cast<ASInt32>(pages.size()), 0,
                        nullptr, nullptr, cancel, cancelData);
    HANDLER
    return false;
  END_HANDLER
  return true;
}

bool CAcrobatDoc::InsertPagesFromFile(const CStringW& path, int afterPage, int sourceStart, int count) {
  CAcrobatDoc source;
  if (!source.Open(path)) return false;
  return InsertPages(source, afterPage, sourceStart, count);
}

bool InsertFileIntoDocument(CAcrobatDoc& target, const CStringW& path, int afterPage, int /*unused*/) {
  CAcrobatDoc source;
  if (!source.Open(path)) return false;
  return target.InsertPages(source, afterPage, 0, source.GetPageCount());
}

bool CAcrobatDoc::ReplacePages(CAcrobatDoc& source, int firstPage, int sourceStart, int count) {
  return CopyPagesFrom(m_doc, source, sourceStart, count, [&](PDDoc from, int n) {
    PDDocReplacePages(m_doc, firstPage, from, sourceStart, n, false, nullptr, nullptr, nullptr, nullptr);
  });
}

bool CAcrobatDoc::ReplacePagesFromFile(const CStringW& path, int firstPage, int sourceStart, int count) {
  CAcrobatDoc source;
  if (!source.Open(path)) return false;
  return ReplacePages(source, firstPage, sourceStart, count);
}

bool CAcrobatDoc::MovePage(int afterPage, int page) {
  if (!m_doc) return false;
  DURING
    PDDocMovePage(m_doc, afterPage, page);
    HANDLER
    return false;
  END_HANDLER
  return true;
}

bool CAcrobatDoc::GetPageSizes(CArray<CPageSizeInfo, const CPageSizeInfo&>& sizes) {
  sizes.RemoveAll();
  if (!m_doc) return false;
  int count = GetPageCount();
  sizes.SetSize(count);
  for (int i = 0; i < count; ++i) {
    CAcrobatPage page;
    DURING
      page.Attach(PDDocAcquirePage(m_doc, i));
      HANDLER
      continue;
    END_HANDLER
    CPageSizeInfo& info = sizes[i];
    DURING
      if (!page.GetCropBox(info.m_cropBox)) ASRaise(genErrBadParm);
      HANDLER
      info.m_cropBox = ASFixedRect{ASFixed(0x80000000), ASFixed(0x80000000), ASFixed(0x80000000), ASFixed(0x80000000)};
    END_HANDLER
    DURING
      info.m_rotation = page.GetRotation();
      HANDLER
      info.m_rotation = 0;
    END_HANDLER
    info.m_reserved = 0;
  }
  return true;
}
