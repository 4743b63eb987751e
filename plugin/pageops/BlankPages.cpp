#include "pageops/BlankPages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "win/System.h"

namespace {

void SetMonitorText(ProgressMonitor monitor, void* data, const CStringW& text) {
  if (!monitor || !monitor->setText) return;
  HostTextOwner t(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text.GetString()), kUTF16HostEndian));
  monitor->setText(t.get(), data);
}

}  // namespace

namespace {

// The pages the selection names, first and last (inclusive; last may still
// lie outside the document, which the scan corrects); false when none.
bool SelectedRange(CAcrobatDoc& doc, const CPageSelection& selection, int& first, int& last) {
  const int n = doc.GetPageCount();
  first = selection.FirstPage;
  last = selection.LastPage;
  if (selection.PageSelection == 0) {
    first = 0;
    last = n - 1;
  } else if (selection.PageSelection == 1) {
    AVDoc view = AVDocFromPDDoc(doc.GetPDDoc());
    AVPageView pageView = view ? AVDocGetPageView(view) : nullptr;
    if (pageView) {
      first = last = AVPageViewGetPageNum(pageView);
    } else {
      first = 0;
      last = n - 1;
    }
  } else if (selection.PageSelection == 2) {
    if (first < 0) first = 0;
  }
  if (first >= n) return false;
  // Any other selection value keeps its numbers as given: a negative first
  // page must still not be acquired.
  if (first < 0) first = 0;
  return true;
}

enum class Verdict : uint8_t { Pending, Kept, Blank, Unreadable, Retry };

// Draws page i and says whether it is blank; Unreadable when it could not
// be drawn. One damaged page does not end the scan of the others.
Verdict TestPage(PDDoc doc, int i, double threshold) {
  PDPage acquired = nullptr;
  DURING
    acquired = PDDocAcquirePage(doc, i);
    HANDLER
    acquired = nullptr;
  END_HANDLER
  if (!acquired) return Verdict::Unreadable;
  CAcrobatPage page;
  page.Attach(acquired);
  bool drawn = false, blank = false;
  DURING
    drawn = page.TestBlank(threshold, blank);
    HANDLER
    drawn = false;
  END_HANDLER
  // Released once, here, before the callback may delete the page; the
  // wrapper does not release it again.
  page.Release();
  if (!drawn) return Verdict::Unreadable;
  return blank ? Verdict::Blank : Verdict::Kept;
}

// Fewer pages than this are drawn on the caller's thread alone: a second
// open of the document and a thread cost more than they save.
constexpr int kPagesForASecondThread = 16;

// The pages of a scan drawn by two threads: the caller's on its own
// document, and a thread of its own on a second open of the same file
// (PDDocOpenAgain), each page by whichever takes it first. Both take the
// pages in the scan's order, so the caller finds each page it comes to
// drawn, being drawn by the other thread (it draws the next free pages
// meanwhile), or not yet taken (it draws it itself). The caller's document may lose pages as the scan goes (the
// callback deletes them), but only pages at or after the one the scan
// stands on: every page still to come has the same number in both
// documents. Where the file cannot be opened again as the same document,
// the thread draws nothing and the caller draws every page.
class PagesDrawnAhead {
 public:
  PagesDrawnAhead(PDDoc doc, std::vector<int> pages, double threshold, bool twoThreads)
      : m_pages(std::move(pages)), m_verdicts(m_pages.size(), Verdict::Pending), m_threshold(threshold) {
    if (!twoThreads) return;
    m_opening = true;
    try {
      m_thread = std::thread([this, doc] { DrawOnCopy(doc); });
    } catch (...) {
      m_opening = false;  // no thread: every page is drawn here
    }
    // The copy is opened from what the caller's document records of its
    // file; nothing is done on that document until it is open.
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return !m_opening; });
  }
  ~PagesDrawnAhead() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_over = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  PagesDrawnAhead(const PagesDrawnAhead&) = delete;
  PagesDrawnAhead& operator=(const PagesDrawnAhead&) = delete;

  // The verdict on the k-th page of the list (taken in order), drawn on
  // the caller's document when the other thread has not taken it. While
  // the other thread draws it, the caller draws the next pages no one has
  // taken, rather than wait.
  Verdict Take(size_t k, PDDoc doc) {
    for (;;) {
      size_t free = m_next.load();
      if (free <= k) {
        if (m_next.compare_exchange_strong(free, k + 1)) return TestPage(doc, m_pages[k], m_threshold);
        continue;
      }
      std::unique_lock<std::mutex> hold(m_lock);
      if (m_verdicts[k] != Verdict::Pending) {
        const Verdict v = m_verdicts[k];
        hold.unlock();
        return v == Verdict::Retry ? TestPage(doc, m_pages[k], m_threshold) : v;
      }
      if (free >= m_pages.size()) {
        m_changed.wait(hold, [&] { return m_verdicts[k] != Verdict::Pending; });
        continue;
      }
      hold.unlock();
      if (m_next.compare_exchange_strong(free, free + 1)) {
        const Verdict ahead = TestPage(doc, m_pages[free], m_threshold);
        Tell([&] { m_verdicts[free] = ahead; });
      }
    }
  }

 private:
  void DrawOnCopy(PDDoc source) {
    HostDoc copy;
    DURING
      copy.reset(PDDocOpenAgain(source));
      HANDLER
      copy.reset();
    END_HANDLER
    Tell([this] { m_opening = false; });
    for (size_t k; copy && !Over() && (k = m_next.fetch_add(1)) < m_pages.size();) {
      Verdict v = Verdict::Retry;
      try {
        v = TestPage(copy.get(), m_pages[k], m_threshold);
      } catch (...) {
        // Out of memory here: the caller draws this page itself, and the
        // pages after it, as it would alone.
        Tell([&] { m_verdicts[k] = v; });
        break;
      }
      Tell([&] { m_verdicts[k] = v; });
    }
    // The copy closes on this thread, whose engine opened it, once the
    // scan is over: nothing of the host is touched here while the caller
    // runs its callback.
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_over; });
    hold.unlock();
    copy.reset();
  }
  bool Over() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_over;
  }
  template <class F>
  void Tell(F&& change) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      change();
    }
    m_changed.notify_all();
  }

  const std::vector<int> m_pages;
  std::vector<Verdict> m_verdicts;  // guarded by m_lock
  const double m_threshold;
  std::atomic<size_t> m_next{0};  // the first page of the list no thread has taken
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_opening = false, m_over = false;  // guarded by m_lock
  std::thread m_thread;
};

bool Scan(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, BlankPageCallback callback,
          void* userData, CDWordArray* unreadable, int threads) {
  PDDoc pd = doc.GetPDDoc();
  if (!pd || !callback) return false;
  bool result = true;
  const int n = doc.GetPageCount();
  // The host's own monitor: a monitor set on the wrapper belongs to
  // another caller's run.
  void* monitorData = nullptr;
  ProgressMonitor monitor = AVAppGetDocProgressMonitor(&monitorData);
  int first = 0, last = 0;
  if (!SelectedRange(doc, selection, first, last)) return false;

  bool begun = false;
  DURING
    if (last >= n || last < 0) last = n - 1;
    const int total = std::max(last - first + 1, 1);
    std::vector<int> drawn;
    for (int i = last; i >= first; --i)
      if (IsPageInSubset(i, selection.PageSubset)) drawn.push_back(i);
    const bool twoThreads = threads > 1 && static_cast<int>(drawn.size()) >= kPagesForASecondThread;
    PagesDrawnAhead pages(pd, std::move(drawn), threshold, twoThreads);
    if (monitor) {
      if (monitor->beginOperation) monitor->beginOperation(monitorData);
      begun = true;
      if (monitor->setDuration) monitor->setDuration(total, monitorData);
      SetMonitorText(monitor, monitorData, u"Processing pages...");
    }
    int k = 0;
    size_t taken = 0;
    for (int i = last; i >= first; --i) {
      // Each page is drawn: a long document stops at once on a cancel or a
      // stop signal, with nothing found.
      if (HostCancelRequested()) {
        result = false;
        break;
      }
      ++k;
      if (i % 10 == 0) {
        SetHostProgressValue(monitor, k, monitorData);
        CStringW text;
        text.Format(u"Detecting blank pages: %d out of %d pages ", k, total);
        SetMonitorText(monitor, monitorData, text);
      }
      if (!IsPageInSubset(i, selection.PageSubset)) continue;
      const Verdict verdict = pages.Take(taken++, pd);
      if (verdict == Verdict::Unreadable) {
        if (unreadable) unreadable->Add(static_cast<DWORD>(i));
        continue;
      }
      if (verdict == Verdict::Blank && !callback(i, doc, userData)) break;
    }
    HANDLER
    result = false;
  END_HANDLER
  if (monitor && begun && monitor->endOperation) monitor->endOperation(monitorData);
  return result;
}

}  // namespace

int BlankScanThreads() { return std::min(win::UsableCpus(), 2); }

bool DetectBlankPages(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, BlankPageCallback callback,
                      void* userData, CDWordArray* unreadable) {
  return Scan(doc, threshold, selection, callback, userData, unreadable, BlankScanThreads());
}

bool DetectBlankPages(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, BlankPageCallback callback,
                      void* userData, CDWordArray* unreadable, int threads) {
  return Scan(doc, threshold, selection, callback, userData, unreadable, threads);
}

CBlankPageSettings& GetBlankPageSettings() { return GetRemembered<CBlankPageSettings>(); }
