// Documents opened ahead of the caller on a thread of their own.
//
// The thread opens each file on its own engine context, exactly as the
// caller's open would (pd/Document.cpp, OpenQuietly), and keeps only a
// document of which that is certain. The caller's open then takes it whole:
// from then on the thread never touches it again, and the caller uses and
// closes it on its own context. Such a document holds nothing of the
// thread's context but memory: it was opened, counted and read, never
// drawn, so none of its fonts, images or glyphs stand in that context's
// caches.
#include "pd/OpenAhead.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace host {

bool opensAheadAllowed = true;

namespace {

std::atomic<unsigned long long> gTakenAhead{0};

// The asks a thread may have outstanding: the file it is about to open and
// the one after.
constexpr int kMostAsked = 2;

struct AskedOpen {
  std::string path;
  std::thread::id asker;
  enum class State { Waiting, Opening, Done } state = State::Waiting;
  bool dropped = false;  // no longer wanted: closed by the thread when done
  bool awaited = false;  // its asker waits for it: never closed under it
  PDDoc doc = nullptr;
};

class OpensAhead {
 public:
  ~OpensAhead() { End(); }

  void Ask(const std::string& path) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_over) return;
      const std::thread::id me = std::this_thread::get_id();
      // The asker's asks still wanted, newest first: the oldest beyond
      // the last few go (a caller asks for the next file before it opens
      // this one).
      int kept = 0;
      for (auto at = m_asked.rbegin(); at != m_asked.rend(); ++at) {
        if (at->asker != me || at->dropped) continue;
        if (at->path == path) return;  // asked already
        if (++kept >= kMostAsked) at->dropped = true;
      }
      if (!StartThread()) return;
      AskedOpen asked;
      asked.path = path;
      asked.asker = me;
      m_asked.push_back(std::move(asked));
    }
    m_changed.notify_all();
  }

  PDDoc Take(const std::string& path) {
    PDDoc doc = nullptr;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      const std::thread::id me = std::this_thread::get_id();
      auto at = m_asked.begin();
      while (at != m_asked.end() && !(at->asker == me && !at->dropped && at->path == path)) ++at;
      if (at == m_asked.end()) return nullptr;
      if (at->state == AskedOpen::State::Waiting) {
        m_asked.erase(at);  // not begun: the caller's own open is sooner
        return nullptr;
      }
      at->awaited = true;
      m_changed.wait(hold, [&] { return at->state == AskedOpen::State::Done; });
      at->awaited = false;
      doc = at->doc;
      m_asked.erase(at);
    }
    if (!doc) return nullptr;
    // The file the thread opened is the one the caller would open now
    // only while it stands unwritten since.
    if (!StillTheFileOpened(doc->path, doc->opened.file)) {
      hostimpl::PDDocClose(doc);
      return nullptr;
    }
    doc->readingCopy = false;  // the caller's document from now on
    gTakenAhead.fetch_add(1, std::memory_order_relaxed);
    return doc;
  }

  void Settle() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] {
      for (const AskedOpen& asked : m_asked)
        if (asked.state != AskedOpen::State::Done && !asked.dropped) return false;
      return true;
    });
  }

  void End() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_over = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  // The thread, started on the first ask; false where there is none to
  // be had.
  bool StartThread() {
    if (m_thread.joinable()) return true;
    if (m_noThread) return false;
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      m_noThread = true;
      return false;
    }
    return true;
  }

  void Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
      CloseDropped(hold);
      auto next = m_asked.begin();
      while (next != m_asked.end() && next->state != AskedOpen::State::Waiting) ++next;
      if (m_over) break;
      if (next == m_asked.end()) {
        m_changed.wait(hold);
        continue;
      }
      next->state = AskedOpen::State::Opening;
      const std::string path = next->path;
      hold.unlock();
      PDDoc doc = nullptr;
      try {
        doc = OpenQuietly(path);
      } catch (...) {
        doc = nullptr;
      }
      hold.lock();
      next->doc = doc;
      next->state = AskedOpen::State::Done;
      m_changed.notify_all();
    }
    for (AskedOpen& asked : m_asked) asked.dropped = asked.dropped || !asked.awaited;
    CloseDropped(hold);
  }

  // Closes (on this thread) what was opened for nobody, and forgets every
  // ask no longer wanted.
  void CloseDropped(std::unique_lock<std::mutex>& hold) {
    for (auto at = m_asked.begin(); at != m_asked.end();) {
      if (!at->dropped || at->awaited || at->state == AskedOpen::State::Opening) {
        ++at;
        continue;
      }
      PDDoc doc = at->doc;
      at = m_asked.erase(at);
      if (doc) {
        hold.unlock();
        hostimpl::PDDocClose(doc);
        hold.lock();
        at = m_asked.begin();  // the list may have changed meanwhile
      }
    }
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::list<AskedOpen> m_asked;
  std::thread m_thread;
  bool m_over = false;
  bool m_noThread = false;
};

OpensAhead& Ahead() {
  static OpensAhead ahead;
  return ahead;
}

}  // namespace

void OpenAhead(const std::string& path) {
  if (!opensAheadAllowed || path.empty() || win::UsableCpus() < 2) return;
  Ahead().Ask(path);
}

PDDoc TakeOpenedAhead(const std::string& path) { return Ahead().Take(path); }

void EndOpensAhead() { Ahead().End(); }

unsigned long long OpenedAheadTaken() { return gTakenAhead.load(); }

void SettleOpensAhead() { Ahead().Settle(); }

}  // namespace host
