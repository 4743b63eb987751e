// The engine context, and engine errors turned into host errors.
#include "pd/Engine.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// What one engine context last said, and how many warnings it gave: each
// thread's context keeps its own, so that a step on one thread never reads
// another's message or counts another's warnings as its own. A thread that
// borrows a context (the save's own thread) adds to the lender's.
struct EngineNotes {
  std::string message;
  uint64_t warnings = 0;
  std::unique_ptr<host::EngineDrawingKept> drawing;
};

EngineNotes& NotesOf(fz_context* ctx) { return *static_cast<EngineNotes*>(fz_user_context(ctx)); }

// Warnings go to the host's log (kept as the last message) rather than to
// the terminal: damaged files produce many of them.
void OnWarning(void* user, const char* message) {
  auto* notes = static_cast<EngineNotes*>(user);
  // "... repeated N times..." follows a warning already kept.
  if (message && std::strncmp(message, "... repeated", 12) != 0) notes->message = message;
  ++notes->warnings;
}
void OnError(void* user, const char* message) { static_cast<EngineNotes*>(user)->message = message ? message : ""; }

// The engine grows some tables by one entry at a time (the object table
// of a document while pages are copied into it), and each realloc of a
// block in the heap may copy it whole: a merge of many files copied its
// table about as many times as it held objects. A block of a page or more
// that must grow grows by half again, so that most later growths find the
// room already there; one asked smaller, but not by half, stays as it is.
constexpr size_t kGrowGeometricallyFrom = 4096;

// The heap in huge pages where the system gives them on request
// (transparent huge pages in their "madvise" mode). A split of thousands of
// parts keeps what it reads of the input and a record of every part, so
// its heap grows all along, and on a virtual machine faulting that in a
// small page at a time was a fifth of the split's time. Runs of a few
// dozen megabytes gain too: kept in small pages until the heap was large, a
// merge of 200 files faulted twice as often and took a sixth longer, for
// 2-3 MiB less at its peak. The heap grows in steps of the top pad the
// program sets at its start (host/app/ProcessSettings.cpp); the engine,
// which makes most of the allocations, asks after each of them whether the
// heap's end has moved (a read of a variable, no system call) and advises
// what is new once. Nothing is advised before StartHeapAdvice, nor in a
// program that never calls it; a heap handed back in part is advised again
// as it grows.
//
// Advice only counts for memory not yet touched, and only for whole huge
// pages of the address space. So StartHeapAdvice grows the heap by its
// first step itself and advises it before anything else allocates: before,
// the dialogs and the plug-in's own records (a merge reads its 200 inputs'
// details before the engine allocates) had already faulted the first
// megabytes in small pages by the time the engine saw the growth. And the
// heap past the start begins a little short of a huge page's boundary:
// where it began was wherever the address space put it, so that up to
// 2 MiB, a megabyte on average, went in small pages. The little kept short
// (kSmallAtStart) is in small pages, enough for what a run that opens
// nothing allocates (under 200 KiB), so that such a run does not fault a
// whole huge page for it; the memory from the start's end to there is held
// by one block that nothing touches (address space, no memory). A run that
// is asked for work allocates past it at once, and on a virtual machine the
// first touch of each small page is an exit to the hypervisor (96 of them
// for the 384 KiB): such a run keeps only a page short.
constexpr uintptr_t kHugePage = 2u << 20;

// Whether the heap is the C library's own: the sanitizers bring their own
// allocator, whose memory is none of this advice's business.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLibraryHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLibraryHeap = false;
#else
constexpr bool kLibraryHeap = true;
#endif
#else
constexpr bool kLibraryHeap = true;
#endif
constexpr uintptr_t kSmallAtStart = 384u << 10;
void* gHeapSkipped = nullptr;

std::atomic<uintptr_t> gHeapAdvisedTo{0};

constexpr uintptr_t kSmallPage = 4096;

void AdviseHeapGrowth() {
  uintptr_t advised = gHeapAdvisedTo.load(std::memory_order_relaxed);
  if (advised == 0) return;
  auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (end == advised || end == static_cast<uintptr_t>(-1)) return;
  if (end > advised) {
    uintptr_t from = advised & ~(kSmallPage - 1);
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  }
  gHeapAdvisedTo.store(end, std::memory_order_relaxed);
}

void* EngineMalloc(void*, size_t size) {
  void* block = std::malloc(size);
  AdviseHeapGrowth();
  return block;
}

void* EngineRealloc(void*, void* block, size_t size) {
  void* moved = nullptr;
  if (block && size >= kGrowGeometricallyFrom) {
    size_t have = malloc_usable_size(block);
    if (size <= have && size >= have / 2) return block;
    if (size > have) {
      size_t roomy = size + size / 2;
      if (roomy > size) moved = std::realloc(block, roomy);
    }
  }
  if (!moved) moved = std::realloc(block, size);
  AdviseHeapGrowth();
  return moved;
}

void EngineFree(void*, void* block) { std::free(block); }

fz_alloc_context gEngineAlloc = {nullptr, EngineMalloc, EngineRealloc, EngineFree};

}  // namespace

namespace host {

namespace {

// Moves the heap's free top to `small` short of a huge page's boundary,
// growing the heap by its first step; answers where advice may begin (the
// boundary), or 0 where the heap is not the C library's own (the
// sanitizers bring their own allocator) or not laid out as expected.
uintptr_t SkipToHugePageBoundary(uintptr_t end, uintptr_t small) {
  if (!kLibraryHeap) return 0;
  // The free block at the heap's top ends at the break; the skipped block
  // is cut from its start, and, asked larger than it, grows the heap.
  struct mallinfo2 info = ::mallinfo2();
  uintptr_t top = end - info.keepcost;
  uintptr_t to = (top + small + kHugePage - 1) / kHugePage * kHugePage - small;
  if (to - top <= info.keepcost) to += kHugePage;
  if (to - top >= 2 * kHugePage) return 0;  // it would be a mapping of its own
  // A block's size counts one word of header (asked one word less, it is
  // cut to the size wanted); its data begins two words after its start.
  void* skipped = std::malloc(to - top - sizeof(size_t));
  if (skipped != reinterpret_cast<void*>(top + 2 * sizeof(size_t))) {
    std::free(skipped);
    return 0;
  }
  gHeapSkipped = skipped;
  return to + small;
}

}  // namespace

void StartHeapAdvice(bool keepSmallStart) {
  auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (end == static_cast<uintptr_t>(-1)) return;
  // Short by one small page at least: carving the skipped block writes the
  // heap's top header where it ends, and a huge page's range touched before
  // the advice stays in small pages.
  if (uintptr_t from = SkipToHugePageBoundary(end, keepSmallStart ? kSmallAtStart : kSmallPage)) {
    end = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (end > from) ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  }
  gHeapAdvisedTo.store(end, std::memory_order_relaxed);
}

namespace {

fz_context* NewEngine() {
  auto* notes = new EngineNotes;
  fz_context* c = fz_new_context(&gEngineAlloc, nullptr, FZ_STORE_DEFAULT);
  if (!c) {
    std::fprintf(stderr, "folinar: the PDF engine could not be started\n");
    std::abort();
  }
  fz_set_user_context(c, notes);
  fz_set_warning_callback(c, OnWarning, notes);
  fz_set_error_callback(c, OnError, notes);
  fz_register_document_handlers(c);
  return c;
}

// The calling thread's context as every engine call reads it (hundreds of
// thousands of times in a merge): a plain pointer, read directly. A thread
// variable with a destructor is reached through a call that first checks
// it is made, and one of a shared library through a second call that finds
// the library's block; this library is loaded with the program, never
// opened later, so its variables can sit in the program's own block.
__attribute__((tls_model("initial-exec"))) thread_local fz_context* tContext = nullptr;

// The calling thread's context (tContext): made on its first use; borrowed
// while an EngineBorrowed lends one. A context other than the process's
// first is dropped with its thread, by this object's end.
struct ThreadEngine {
  bool owned = false;
  ~ThreadEngine() {
    // The process's first context outlives the thread's variables: the
    // program's last steps still use it.
    if (!owned) return;
    fz_context* ctx = tContext;
    // Dropping the context gives the warnings it held back to OnWarning,
    // which writes them into the notes: they go after it.
    EngineNotes* notes = &NotesOf(ctx);
    notes->drawing.reset();  // it holds the context's fonts
    fz_drop_context(ctx);
    delete notes;
    tContext = nullptr;
  }
};
thread_local ThreadEngine tEngine;

// The first context made, kept for the life of the process: objects
// process-wide tables hold may be dropped as the program ends, after the
// first thread's thread-local objects went.
std::atomic<fz_context*> gFirstEngine{nullptr};

// The heaps of threads other than the first: the C library maps each
// aligned to its largest size.
constexpr uintptr_t kThreadHeapSize = 64u << 20;

}  // namespace

void AdviseThreadHeap() {
  if (!kLibraryHeap) return;
  if (gHeapAdvisedTo.load(std::memory_order_relaxed) == 0) return;  // a program that asked for no advice
  void* probe = std::malloc(1);
  const auto at = reinterpret_cast<uintptr_t>(probe);
  std::free(probe);
  if (!probe || at < reinterpret_cast<uintptr_t>(::sbrk(0))) return;  // the first thread's heap
  const uintptr_t base = at & ~(kThreadHeapSize - 1);
  static std::mutex lock;
  static std::vector<uintptr_t> advised;
  std::lock_guard<std::mutex> hold(lock);
  if (std::find(advised.begin(), advised.end(), base) != advised.end()) return;
  advised.push_back(base);
  ::madvise(reinterpret_cast<void*>(base), kThreadHeapSize, MADV_HUGEPAGE);
  // The heap's first huge page's worth was touched when the heap was made
  // (its header, the thread's first blocks), so it stays in small pages:
  // one block, held for good and never touched, takes the rest of it, and
  // the thread's blocks come from the huge pages after it.
  static std::vector<void*> skipped;
  if (at < base + kHugePage) skipped.push_back(std::malloc(base + kHugePage - at));
}

fz_context* Engine() {
  if (fz_context* ctx = tContext) return ctx;
  // A thread's own context is made on the thread's first page work.
  if (gFirstEngine.load(std::memory_order_relaxed)) AdviseThreadHeap();
  fz_context* made = NewEngine();
  fz_context* none = nullptr;
  tContext = made;
  tEngine.owned = !gFirstEngine.compare_exchange_strong(none, made);
  return made;
}

EngineBorrowed::EngineBorrowed(fz_context* ctx) : kept_(tContext) { tContext = ctx; }
EngineBorrowed::~EngineBorrowed() { tContext = kept_; }

std::unique_ptr<EngineDrawingKept>& DrawingKept(fz_context* ctx) { return NotesOf(ctx).drawing; }

std::string LastEngineMessage() { return NotesOf(Engine()).message; }

uint64_t EngineWarnings() {
  // The engine holds back a warning that repeats the one before it until
  // another comes or it is asked to give it: every warning so far is counted.
  fz_context* ctx = Engine();
  fz_flush_warnings(ctx);
  return NotesOf(ctx).warnings;
}

std::string TakeEngineText(char* text) {
  struct Freer {
    char* text;
    ~Freer() { fz_free(Engine(), text); }
  } freer{text};
  return text ? std::string(text) : std::string();
}

ASErrorCode EngineErrorCode(fz_context* ctx, ASErrorCode fallback) {
  NotesOf(ctx).message = fz_caught_message(ctx);
  switch (fz_caught(ctx)) {
    case FZ_ERROR_MEMORY: return genErrNoMemory;
    case FZ_ERROR_SYNTAX: return fallback == pdErrCantSave ? fallback : pdErrBadFile;
    default: return fallback;
  }
}

}  // namespace host
