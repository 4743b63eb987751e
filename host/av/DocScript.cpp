// The host's document scripting: one interpreter for the "JavaScript" batch
// command and the Forms table's script call, with the part of the host's
// document scripting that scripts meet there:
//   this (the document): numPages, pageNum, zoomType, path, documentFileName,
//     filesize, info (any key of the document information; Title, Author,
//     Subject, Keywords, Creator, Producer also in lower case), title,
//     author, subject, keywords, creator, producer, numFields,
//     getNthFieldName(n), getField(name) -> {name, type, value},
//     deletePages(nStart, nEnd) or deletePages({nStart:, nEnd:}),
//     flattenPages(nStart, nEnd) or flattenPages({nStart:, nEnd:});
//   app: alert(), beep(), viewerVersion, viewerType, viewerVariation,
//     platform, language;
//   console: println(), show(), hide(), clear();
//   zoomtype: none, fitP, fitW, fitH, fitV, pref, refW.
// The page number is the document's page view when it has one, so a script
// that sets it moves the view. A script error, a host error met by the
// script, a script that uses too much memory or recurses without end
// ends the run with the message given back. The interpreter cannot be
// interrupted, so a script given a time limit is first tried in a child
// process (a copy of the host, its output silenced) that is ended when the
// limit passes; only a script that finished there is run on the document.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <mujs.h>
}

#include "av/DocScript.h"
#include "av/HostApp.h"
#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"
#include "pd/AnnotFlattening.h"
#include "pd/Engine.h"

namespace {

using namespace hostimpl;

// What one script may allocate in all.
constexpr size_t kScriptMemoryLimit = 64u << 20;

struct ScriptRun {
  PDDoc doc = nullptr;
  AVPageView view = nullptr;  // the document's page view, when it has one
  int pageNum = 0;            // the page without a view
  std::string zoomType = "NoVary";
  std::string scratch;  // text handed to the script
  std::string error;    // what the last host call raised
  size_t allocated = 0;
  std::vector<std::string> fieldNames;
};

ScriptRun* RunOf(js_State* J) { return static_cast<ScriptRun*>(js_getcontext(J)); }

// Allocation with a size header, so the script's total stays bounded.
void* ScriptAlloc(void* actx, void* ptr, int size) {
  auto* run = static_cast<ScriptRun*>(actx);
  size_t old = 0;
  char* base = nullptr;
  if (ptr) {
    base = static_cast<char*>(ptr) - sizeof(size_t);
    std::memcpy(&old, base, sizeof old);
  }
  if (size <= 0) {
    std::free(base);
    run->allocated -= old;
    return nullptr;
  }
  if (run->allocated - old + static_cast<size_t>(size) > kScriptMemoryLimit) return nullptr;
  auto* grown = static_cast<char*>(std::realloc(base, sizeof(size_t) + static_cast<size_t>(size)));
  if (!grown) return nullptr;
  size_t now = static_cast<size_t>(size);
  std::memcpy(grown, &now, sizeof now);
  run->allocated = run->allocated - old + now;
  return grown + sizeof(size_t);
}

// Runs host work for the script. Host errors never cross the interpreter:
// they come back as false with the message kept, and the caller raises a
// script error once every C++ object of its own is gone.
template <class F>
bool HostCall(ScriptRun* run, F&& work) noexcept {
  try {
    work();
    return true;
  } catch (const ASHostError& e) {
    run->error = host::ErrorText(e.code);
    if (run->error.empty()) run->error = "host error " + std::to_string(e.code);
  } catch (const std::exception& e) {
    run->error = e.what();
  } catch (...) {
    run->error = "unknown error";
  }
  return false;
}

#define HOST_CALL(J, run, body) \
  if (!HostCall(run, [&] { body; })) js_error(J, "%s", run->error.c_str())

// ---- document information ----------------------------------------------------------

const char* const kStandardInfo[] = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"};

// "title" reads as "Title"; other names stay as they are.
const char* InfoKey(const char* name) {
  for (const char* key : kStandardInfo)
    if (name[0] == key[0] + ('a' - 'A') && std::strcmp(name + 1, key + 1) == 0) return key;
  return name;
}

bool IsStandardInfo(const char* key) {
  for (const char* k : kStandardInfo)
    if (std::strcmp(k, key) == 0) return true;
  return false;
}

// The entry as UTF-8 into run->scratch; false when the entry is missing.
bool ReadInfo(ScriptRun* run, const char* key, bool* found) {
  const char* text = nullptr;
  bool present = false;
  pdf_document* pdf = run->doc->doc;
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info));
    pdf_obj* value = pdf_dict_gets(ctx, info, key);
    present = pdf_is_string(ctx, value) || pdf_is_name(ctx, value);
    if (pdf_is_string(ctx, value)) text = pdf_to_text_string(ctx, value);
    else if (pdf_is_name(ctx, value)) text = pdf_to_name(ctx, value);
  });
  if (error) {
    run->error = host::ErrorText(error);
    return false;
  }
  run->scratch = text ? text : "";
  *found = present;
  return true;
}

bool WriteInfo(ScriptRun* run, const char* key, const char* utf8) {
  pdf_document* pdf = run->doc->doc;
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* trailer = pdf_trailer(ctx, pdf);
    pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
    if (!pdf_is_dict(ctx, info)) {
      pdf_dict_put_drop(ctx, trailer, PDF_NAME(Info), pdf_add_new_dict(ctx, pdf, 8));
      info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
    }
    pdf_dict_puts_drop(ctx, info, key, pdf_new_text_string(ctx, utf8));
  });
  if (error) {
    run->error = host::ErrorText(error);
    return false;
  }
  run->doc->flags |= PDDocNeedsSave | PDDocIsModified;
  return true;
}

int InfoHas(js_State* J, void*, const char* name) {
  ScriptRun* run = RunOf(J);
  const char* key = InfoKey(name);
  bool found = false;
  if (!ReadInfo(run, key, &found)) js_error(J, "%s", run->error.c_str());
  if (!found && !IsStandardInfo(key)) return 0;
  js_pushstring(J, run->scratch.c_str());
  return 1;
}

int InfoPut(js_State* J, void*, const char* name) {
  ScriptRun* run = RunOf(J);
  const char* value = js_tostring(J, -1);
  if (!WriteInfo(run, InfoKey(name), value)) js_error(J, "%s", run->error.c_str());
  return 1;
}

void GetInfoProperty(js_State* J, const char* key) {
  ScriptRun* run = RunOf(J);
  bool found = false;
  if (!ReadInfo(run, key, &found)) js_error(J, "%s", run->error.c_str());
  js_pushstring(J, run->scratch.c_str());
}

void SetInfoProperty(js_State* J, const char* key) {
  ScriptRun* run = RunOf(J);
  if (!WriteInfo(run, key, js_tostring(J, 1))) js_error(J, "%s", run->error.c_str());
  js_pushundefined(J);
}

#define INFO_ACCESSORS(lower, key)                           \
  void Get_##lower(js_State* J) { GetInfoProperty(J, key); } \
  void Set_##lower(js_State* J) { SetInfoProperty(J, key); }
INFO_ACCESSORS(title, "Title")
INFO_ACCESSORS(author, "Author")
INFO_ACCESSORS(subject, "Subject")
INFO_ACCESSORS(keywords, "Keywords")
INFO_ACCESSORS(creator, "Creator")
INFO_ACCESSORS(producer, "Producer")

void Doc_getInfo(js_State* J) {
  js_newobject(J);  // the prototype
  js_newuserdatax(J, "Info", nullptr, InfoHas, InfoPut, nullptr, nullptr);
}

// ---- pages and view -----------------------------------------------------------------

int PageCount(js_State* J) {
  ScriptRun* run = RunOf(J);
  int n = 0;
  HOST_CALL(J, run, n = PDDocGetNumPages(run->doc));
  return n;
}

void Doc_getNumPages(js_State* J) { js_pushnumber(J, PageCount(J)); }

int CurrentPage(js_State* J) {
  ScriptRun* run = RunOf(J);
  int page = run->pageNum;
  if (run->view) {
    HOST_CALL(J, run, page = AVPageViewGetPageNum(run->view));
  }
  return page;
}

// A page outside the document is ignored, as the viewer does.
void GoToPage(js_State* J, int page) {
  ScriptRun* run = RunOf(J);
  if (page < 0 || page >= PageCount(J)) return;
  if (run->view) {
    HOST_CALL(J, run, AVPageViewGoTo(run->view, page));
  } else {
    run->pageNum = page;
  }
}

void Doc_getPageNum(js_State* J) { js_pushnumber(J, CurrentPage(J)); }

void Doc_setPageNum(js_State* J) {
  GoToPage(J, js_tointeger(J, 1));
  js_pushundefined(J);
}

// With a view the zoom is the view's, kept after the script ends.
void Doc_getZoomType(js_State* J) {
  ScriptRun* run = RunOf(J);
  js_pushstring(J, (run->view ? host::PageViewZoom(run->view) : run->zoomType).c_str());
}

void Doc_setZoomType(js_State* J) {
  const char* value = js_tostring(J, 1);
  ScriptRun* run = RunOf(J);
  if (!HostCall(run, [&] {
        run->zoomType = value;
        if (run->view) host::SetPageViewZoom(run->view, value);
      }))
    js_error(J, "%s", run->error.c_str());
  js_pushundefined(J);
}

void Doc_getPath(js_State* J) {
  ScriptRun* run = RunOf(J);
  HOST_CALL(J, run, run->scratch = run->doc->path);
  js_pushstring(J, run->scratch.c_str());
}

void Doc_getDocumentFileName(js_State* J) {
  ScriptRun* run = RunOf(J);
  HOST_CALL(J, run, run->scratch = run->doc->path.substr(run->doc->path.find_last_of('/') + 1));
  js_pushstring(J, run->scratch.c_str());
}

void Doc_getFilesize(js_State* J) {
  ScriptRun* run = RunOf(J);
  struct stat st;
  double size = !run->doc->path.empty() && ::stat(run->doc->path.c_str(), &st) == 0 ? double(st.st_size) : 0.0;
  js_pushnumber(J, size);
}

// The pages of (nStart, nEnd) or ({nStart:, nEnd:}): nEnd defaults to
// nStart; without nStart, every page when `whole`, otherwise page 0. A
// range outside the document is a range error of the named call.
void PageRangeArguments(js_State* J, const char* call, bool whole, int* start, int* end) {
  int n = PageCount(J);
  bool object = js_isobject(J, 1);
  if (object) js_getproperty(J, 1, "nStart");
  bool given = js_isdefined(J, object ? -1 : 1);
  *start = given ? js_tointeger(J, object ? -1 : 1) : 0;
  if (object) js_getproperty(J, 1, "nEnd");
  int fallback = given || !whole ? *start : n - 1;
  *end = js_isdefined(J, object ? -1 : 2) ? js_tointeger(J, object ? -1 : 2) : fallback;
  if (object) js_pop(J, 2);
  if (*start < 0 || *end < *start || *end >= n)
    js_rangeerror(J, "%s: pages %d to %d are not in the document", call, *start, *end);
}

// deletePages(nStart, nEnd) or deletePages({nStart:, nEnd:}). Every page
// cannot go.
void Doc_deletePages(js_State* J) {
  int start = 0, end = 0;
  PageRangeArguments(J, "deletePages", false, &start, &end);
  int n = PageCount(J);
  if (end - start + 1 == n) js_error(J, "deletePages: a document cannot lose every page");
  ScriptRun* run = RunOf(J);
  HOST_CALL(J, run, PDDocDeletePages(run->doc, start, end, nullptr, nullptr));
  if (CurrentPage(J) >= n - (end - start + 1)) GoToPage(J, 0);
  js_pushundefined(J);
}

// flattenPages(nStart, nEnd) or flattenPages({nStart:, nEnd:}), every page
// without nStart: the annotations of the pages become page content and
// their fields leave the form. A form described only in XFA has nothing
// to flatten here: a script error.
void Doc_flattenPages(js_State* J) {
  int start = 0, end = 0;
  PageRangeArguments(J, "flattenPages", true, &start, &end);
  ScriptRun* run = RunOf(J);
  bool done = false;
  HOST_CALL(J, run, done = host::FlattenAnnotations(run->doc, start, end, &run->scratch));
  if (!done) js_error(J, "flattenPages: %s", run->scratch.c_str());
  js_pushundefined(J);
}

// ---- form fields ------------------------------------------------------------------------

// The fully qualified names of the terminal fields, at most 32 levels
// below the top. Walked outside any engine frame (reading entries never
// raises); each name is made in a frame of its own and copied after it.
ASErrorCode CollectFieldNames(fz_context* ctx, pdf_obj* top, std::vector<std::string>* out) {
  std::vector<std::pair<pdf_obj*, int>> todo{{top, 0}};  // (list of fields, depth)
  std::vector<pdf_obj*> terminals;
  while (!todo.empty()) {
    auto [fields, depth] = todo.back();
    todo.pop_back();
    // Pushed in reverse so that the fields come out in their order.
    for (int i = pdf_array_len(ctx, fields); i-- > 0;) {
      pdf_obj* field = pdf_array_get(ctx, fields, i);
      pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
      bool terminal = !pdf_is_array(ctx, kids) || !pdf_dict_get(ctx, pdf_array_get(ctx, kids, 0), PDF_NAME(T));
      if (terminal) todo.emplace_back(field, -1);
      else if (depth < 32) todo.emplace_back(kids, depth + 1);
    }
    if (depth < 0) terminals.push_back(fields);
  }
  for (pdf_obj* field : terminals) {
    char* name = nullptr;
    if (ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* c) { name = pdf_field_name(c, field); }))
      return error;
    out->push_back(host::TakeEngineText(name));
  }
  return 0;
}

bool LoadFieldNames(ScriptRun* run) {
  run->fieldNames.clear();
  pdf_document* pdf = run->doc->doc;
  std::vector<std::string>* names = &run->fieldNames;
  pdf_obj* fields = nullptr;
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    fields = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm/Fields");
  });
  if (!error) error = CollectFieldNames(host::Engine(), fields, names);
  if (error) run->error = host::ErrorText(error);
  return !error;
}

// The field's value or type as UTF-8 into run->scratch; false when there is
// no such field or the engine failed (run->error says which).
bool ReadField(ScriptRun* run, const char* name, bool type) {
  pdf_document* pdf = run->doc->doc;
  const char* text = nullptr;
  bool found = false;
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm/Fields");
    pdf_obj* field = form ? pdf_lookup_field(ctx, form, name) : nullptr;
    found = field != nullptr;
    if (field) text = type ? pdf_field_type_string(ctx, field) : pdf_field_value(ctx, field);
  });
  if (error) run->error = host::ErrorText(error);
  else if (!found) run->error = std::string("no field named ") + name;
  else run->scratch = text ? text : "";
  return !error && found;
}

bool WriteField(ScriptRun* run, const char* name, const char* value) {
  pdf_document* pdf = run->doc->doc;
  bool found = false;
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* acroForm = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm");
    pdf_obj* form = pdf_dict_get(ctx, acroForm, PDF_NAME(Fields));
    pdf_obj* field = form ? pdf_lookup_field(ctx, form, name) : nullptr;
    found = field != nullptr;
    if (field) {
      pdf_set_field_value(ctx, pdf, field, value, 1);
      pdf_dict_puts_drop(ctx, acroForm, "NeedAppearances", PDF_TRUE);
    }
  });
  if (error) run->error = host::ErrorText(error);
  else if (!found) run->error = std::string("no field named ") + name;
  else run->doc->flags |= PDDocNeedsSave | PDDocIsModified;
  return !error && found;
}

void Doc_getNumFields(js_State* J) {
  ScriptRun* run = RunOf(J);
  if (!LoadFieldNames(run)) js_error(J, "%s", run->error.c_str());
  js_pushnumber(J, static_cast<double>(run->fieldNames.size()));
}

void Doc_getNthFieldName(js_State* J) {
  ScriptRun* run = RunOf(J);
  int n = js_tointeger(J, 1);
  if (!LoadFieldNames(run)) js_error(J, "%s", run->error.c_str());
  if (n < 0 || static_cast<size_t>(n) >= run->fieldNames.size()) {
    js_pushnull(J);
    return;
  }
  js_pushstring(J, run->fieldNames[static_cast<size_t>(n)].c_str());
}

const char* FieldNameOf(js_State* J) {
  js_getproperty(J, 0, "name");
  const char* name = js_tostring(J, -1);
  return name;
}

void Field_getValue(js_State* J) {
  ScriptRun* run = RunOf(J);
  if (!ReadField(run, FieldNameOf(J), false)) js_error(J, "%s", run->error.c_str());
  js_pushstring(J, run->scratch.c_str());
}

void Field_setValue(js_State* J) {
  ScriptRun* run = RunOf(J);
  const char* value = js_tostring(J, 1);
  if (!WriteField(run, FieldNameOf(J), value)) js_error(J, "%s", run->error.c_str());
  js_pushundefined(J);
}

void Field_getType(js_State* J) {
  ScriptRun* run = RunOf(J);
  if (!ReadField(run, FieldNameOf(J), true)) js_error(J, "%s", run->error.c_str());
  js_pushstring(J, run->scratch.c_str());
}

void DefAccessor(js_State* J, const char* name, js_CFunction get, js_CFunction set) {
  js_newcfunction(J, get, name, 0);
  if (set) js_newcfunction(J, set, name, 1);
  else js_pushundefined(J);
  js_defaccessor(J, -3, name, JS_DONTENUM | JS_DONTCONF);
}

// A field object, or null when the document has no field of that name.
void Doc_getField(js_State* J) {
  ScriptRun* run = RunOf(J);
  const char* name = js_tostring(J, 1);
  if (!ReadField(run, name, false)) {
    js_pushnull(J);
    return;
  }
  js_newobject(J);
  js_pushstring(J, name);
  js_defproperty(J, -2, "name", JS_READONLY | JS_DONTCONF);
  DefAccessor(J, "value", Field_getValue, Field_setValue);
  DefAccessor(J, "type", Field_getType, nullptr);
}

// ---- app, console, zoomtype ---------------------------------------------------------------

// The message of app.alert(cMsg) or app.alert({cMsg: ...}).
const char* MessageArgument(js_State* J) {
  if (js_isobject(J, 1) && !js_isstringobject(J, 1)) {
    js_getproperty(J, 1, "cMsg");
    return js_tostring(J, -1);
  }
  return js_isdefined(J, 1) ? js_tostring(J, 1) : "";
}

// Set in the child process that tries a script: it leaves no trace.
bool g_silentTrial = false;

void LogFromScript(js_State* J, const char* prefix, const char* text) {
  if (g_silentTrial) return;
  ScriptRun* run = RunOf(J);
  if (!HostCall(run, [&] { host::HostLog(std::string(prefix) + text); })) js_error(J, "%s", run->error.c_str());
}

// Nobody sees alerts in the headless host; they go to its log and are
// answered "OK" (1).
void App_alert(js_State* J) {
  LogFromScript(J, "script alert: ", MessageArgument(J));
  js_pushnumber(J, 1);
}

void Console_println(js_State* J) {
  LogFromScript(J, "script: ", js_isdefined(J, 1) ? js_tostring(J, 1) : "");
  js_pushundefined(J);
}

void Nothing(js_State* J) { js_pushundefined(J); }

void PutString(js_State* J, const char* name, const char* value) {
  js_pushstring(J, value);
  js_setproperty(J, -2, name);
}

void PutFunction(js_State* J, const char* name, js_CFunction f, int length) {
  js_newcfunction(J, f, name, length);
  js_setproperty(J, -2, name);
}

// Builds the globals and the document object (left in the registry).
void Setup(js_State* J) {
  js_newobject(J);
  PutFunction(J, "alert", App_alert, 1);
  PutFunction(J, "beep", Nothing, 0);
  js_pushnumber(J, 11.0);
  js_setproperty(J, -2, "viewerVersion");
  PutString(J, "viewerType", "Exchange-Pro");
  PutString(J, "viewerVariation", "Full");
  PutString(J, "platform", "UNIX");
  PutString(J, "language", "ENU");
  js_setglobal(J, "app");

  js_newobject(J);
  PutFunction(J, "println", Console_println, 1);
  PutFunction(J, "show", Nothing, 0);
  PutFunction(J, "hide", Nothing, 0);
  PutFunction(J, "clear", Nothing, 0);
  js_setglobal(J, "console");

  js_newobject(J);
  PutString(J, "none", "NoVary");
  PutString(J, "fitP", "FitPage");
  PutString(J, "fitW", "FitWidth");
  PutString(J, "fitH", "FitHeight");
  PutString(J, "fitV", "FitVisibleWidth");
  PutString(J, "pref", "Preferred");
  PutString(J, "refW", "ReflowWidth");
  js_setglobal(J, "zoomtype");

  js_newobject(J);
  DefAccessor(J, "numPages", Doc_getNumPages, nullptr);
  DefAccessor(J, "pageNum", Doc_getPageNum, Doc_setPageNum);
  DefAccessor(J, "zoomType", Doc_getZoomType, Doc_setZoomType);
  DefAccessor(J, "path", Doc_getPath, nullptr);
  DefAccessor(J, "documentFileName", Doc_getDocumentFileName, nullptr);
  DefAccessor(J, "filesize", Doc_getFilesize, nullptr);
  DefAccessor(J, "info", Doc_getInfo, nullptr);
  DefAccessor(J, "title", Get_title, Set_title);
  DefAccessor(J, "author", Get_author, Set_author);
  DefAccessor(J, "subject", Get_subject, Set_subject);
  DefAccessor(J, "keywords", Get_keywords, Set_keywords);
  DefAccessor(J, "creator", Get_creator, Set_creator);
  DefAccessor(J, "producer", Get_producer, Set_producer);
  DefAccessor(J, "numFields", Doc_getNumFields, nullptr);
  PutFunction(J, "getField", Doc_getField, 1);
  PutFunction(J, "getNthFieldName", Doc_getNthFieldName, 1);
  PutFunction(J, "deletePages", Doc_deletePages, 2);
  PutFunction(J, "flattenPages", Doc_flattenPages, 2);
  js_setregistry(J, "doc");
  js_pushundefined(J);
}

// The error at the top of the stack as one line of text.
std::string ScriptErrorText(js_State* J) {
  std::string text = js_trystring(J, -1, "script error");
  if (js_isobject(J, -1)) {
    js_getproperty(J, -1, "stackTrace");
    if (js_isstring(J, -1)) text += js_tostring(J, -1);
    js_pop(J, 1);
  }
  return text;
}

}  // namespace

namespace host {

namespace {

DocScriptOutcome RunHere(PDDoc doc, const std::string& name, const std::string& code) {
  DocScriptOutcome outcome;
  ScriptRun run;
  run.doc = doc;
  // The page view is looked up once: the script cannot close the document.
  if (!HostCall(&run, [&] {
        if (AVDoc av = ViewOfDocument(doc)) run.view = hostimpl::AVDocGetPageView(av);
      })) {
    outcome.code = genErrGeneral;
    outcome.error = run.error;
    return outcome;
  }
  js_State* J = js_newstate(ScriptAlloc, &run, 0);
  if (!J) {
    outcome.code = genErrNoMemory;
    outcome.error = "The script interpreter could not start.";
    return outcome;
  }
  js_setcontext(J, &run);
  js_newcfunction(J, Setup, "setup", 0);
  js_pushundefined(J);
  if (js_pcall(J, 0)) {
    outcome.error = ScriptErrorText(J);
  } else {
    js_pop(J, 1);
    if (js_ploadstring(J, name.c_str(), code.c_str())) {
      outcome.error = ScriptErrorText(J);
    } else {
      js_getregistry(J, "doc");
      if (js_pcall(J, 0)) {
        outcome.error = ScriptErrorText(J);
      } else {
        outcome.ok = true;
        outcome.hasValue = js_isdefined(J, -1);
        if (outcome.hasValue) outcome.value = js_trystring(J, -1, "");
      }
    }
  }
  js_freestate(J);
  if (!outcome.ok) {
    outcome.code = genErrGeneral;
    if (outcome.error.empty()) outcome.error = "script error";
  }
  return outcome;
}

// The offsets of the process's open files: the child shares them with
// the parent, and its reads of the document move them.
std::vector<std::pair<int, off_t>> FileOffsets() {
  std::vector<std::pair<int, off_t>> offsets;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) {
      int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == dirfd(dir)) continue;
      off_t at = lseek(fd, 0, SEEK_CUR);
      if (at >= 0) offsets.emplace_back(fd, at);
    }
    closedir(dir);
  }
  return offsets;
}

// 1 finished, 0 did not finish in time, -1 could not be tried (or the
// trial ended abnormally).
int TryInChild(PDDoc doc, const std::string& name, const std::string& code, int seconds) {
  std::fflush(nullptr);
  std::vector<std::pair<int, off_t>> offsets = FileOffsets();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    g_silentTrial = true;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    signal(SIGALRM, SIG_DFL);
    alarm(static_cast<unsigned>(seconds));
    RunHere(doc, name, code);
    _exit(0);
  }
  int status = 0;
  bool waited = true;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      // Its end cannot be seen: the trial tells nothing.
      kill(pid, SIGKILL);
      waited = false;
      break;
    }
  }
  for (const auto& [fd, at] : offsets) lseek(fd, at, SEEK_SET);
  if (!waited) return -1;
  if (WIFEXITED(status)) return 1;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? 0 : -1;
}

}  // namespace

DocScriptOutcome RunDocumentScript(PDDoc doc, const std::string& name, const std::string& code, int timeLimitSeconds) {
  DocScriptOutcome outcome;
  if (!doc || !doc->doc) {
    outcome.code = genErrBadParm;
    outcome.error = "The script was given no document.";
    return outcome;
  }
  if (timeLimitSeconds > 0) {
    int tried = TryInChild(doc, name, code, timeLimitSeconds);
    if (tried != 1) {
      outcome.code = genErrGeneral;
      outcome.error = tried == 0 ? "The script did not finish within " + std::to_string(timeLimitSeconds) +
                                       " second(s) and was not run."
                                 : "The script could not be tried within its time limit and was not run.";
      return outcome;
    }
  }
  return RunHere(doc, name, code);
}

}  // namespace host

namespace hostimpl {

// Runs the script with the document as "this" in the host's document
// scripting, the same as the "JavaScript" command's. A failing script
// answers false, with its message in the host's log. The script's value,
// when asked for and defined, is an ASmalloc'ed copy (NULL otherwise).
ASBool AFExecuteThisScript(PDDoc doc, const char* script, char** returnValue) {
  if (!doc || !doc->doc || !script) host::Raise(genErrBadParm);
  if (returnValue) *returnValue = nullptr;
  host::DocScriptOutcome outcome = host::RunDocumentScript(doc, "script", script);
  if (!outcome.ok) {
    host::HostLog("script error: " + outcome.error);
    return false;
  }
  if (returnValue && outcome.hasValue) {
    size_t n = outcome.value.size() + 1;
    *returnValue = static_cast<char*>(ASmalloc(n));
    if (*returnValue) std::memcpy(*returnValue, outcome.value.c_str(), n);
  }
  return true;
}

}  // namespace hostimpl
