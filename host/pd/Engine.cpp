// The engine context, and engine errors turned into host errors.
#include "pd/Engine.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string& LastMessage() {
  static std::string message;
  return message;
}

// Warnings given so far: a caller that must not take a damaged file for a
// whole one asks whether its step added any.
std::atomic<uint64_t> gWarnings{0};

// Warnings go to the host's log (kept as the last message) rather than to
// the terminal: damaged files produce many of them.
void OnWarning(void*, const char* message) {
  // "... repeated N times..." follows a warning already kept.
  if (message && std::strncmp(message, "... repeated", 12) != 0) LastMessage() = message;
  gWarnings.fetch_add(1, std::memory_order_relaxed);
}
void OnError(void*, const char* message) { LastMessage() = message ? message : ""; }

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
// small page at a time was a fifth of the split's time. The heap grows in
// steps of the top pad the program sets at its start (host/app/
// ProcessSettings.cpp); the engine, which makes most of the allocations,
// asks after each of them whether the heap's end has moved (a read of a
// variable, no system call) and advises what is new once. Nothing is
// advised before StartHeapAdvice, nor in a program that never calls it; a
// heap handed back in part is advised again as it grows.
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

void StartHeapAdvice() {
  auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (end != static_cast<uintptr_t>(-1)) gHeapAdvisedTo.store(end, std::memory_order_relaxed);
}

fz_context* Engine() {
  static fz_context* ctx = [] {
    fz_context* c = fz_new_context(&gEngineAlloc, nullptr, FZ_STORE_DEFAULT);
    if (!c) {
      std::fprintf(stderr, "folinar: the PDF engine could not be started\n");
      std::abort();
    }
    fz_set_warning_callback(c, OnWarning, nullptr);
    fz_set_error_callback(c, OnError, nullptr);
    fz_register_document_handlers(c);
    return c;
  }();
  return ctx;
}

std::string LastEngineMessage() { return LastMessage(); }

uint64_t EngineWarnings() {
  // The engine holds back a warning that repeats the one before it until
  // another comes or it is asked to give it: every warning so far is counted.
  fz_flush_warnings(Engine());
  return gWarnings.load(std::memory_order_relaxed);
}

std::string TakeEngineText(char* text) {
  struct Freer {
    char* text;
    ~Freer() { fz_free(Engine(), text); }
  } freer{text};
  return text ? std::string(text) : std::string();
}

ASErrorCode EngineErrorCode(fz_context* ctx, ASErrorCode fallback) {
  LastMessage() = fz_caught_message(ctx);
  switch (fz_caught(ctx)) {
    case FZ_ERROR_MEMORY: return genErrNoMemory;
    case FZ_ERROR_SYNTAX: return fallback == pdErrCantSave ? fallback : pdErrBadFile;
    default: return fallback;
  }
}

}  // namespace host
