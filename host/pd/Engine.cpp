// The engine context, and engine errors turned into host errors.
#include "pd/Engine.h"

#include <malloc.h>

#include <cstdio>

namespace {

std::string& LastMessage() {
  static std::string message;
  return message;
}

// Warnings go to the host's log (kept as the last message) rather than to
// the terminal: damaged files produce many of them.
void OnWarning(void*, const char* message) { LastMessage() = message ? message : ""; }
void OnError(void*, const char* message) { LastMessage() = message ? message : ""; }

}  // namespace

namespace host {

fz_context* Engine() {
  static fz_context* ctx = [] {
    // Page after page, the engine allocates and frees about the same few
    // megabytes (text, glyphs, pixmaps). Handing them back to the system
    // after every page and faulting them in again for the next one cost
    // more than the page's own work, so the heap keeps a little reserve:
    // up to 64 MB of free memory at its top, and blocks below 4 MB come
    // from it rather than from mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    fz_context* c = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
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
    case FZ_ERROR_MEMORY:
      return genErrNoMemory;
    case FZ_ERROR_SYNTAX:
      return fallback == pdErrCantSave ? fallback : pdErrBadFile;
    default:
      return fallback;
  }
}

}  // namespace host
