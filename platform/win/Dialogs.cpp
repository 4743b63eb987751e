// The dialog manager: templates (JSON files and a registry tests fill),
// creating dialogs and their controls, the dialog class's default
// processing, keyboard navigation, the dialog-item functions, and modal runs
// driven by the responder.
#include "win/Dialogs.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/CString.h"
#include "win/ControlPaint.h"
#include "win/Responder.h"
#include "win/WindowImpl.h"

using namespace win::detail;
using json = nlohmann::json;

namespace {

// Runs dialogs from templates, with queued answers in place of a person. A registry finds a
// template by id or name, CreateDialogFromTemplate builds the window and its controls and enters a
// DialogInfo for the handle, and DefDlgProcW then offers messages to the dialog's own procedure
// before its defaults. A modal run plays the answer's actions one by one, pumping messages after
// each, until EndDialog has marked the state as ended. WM_NCDESTROY erases that state, so a
// DialogInfo pointer must be fetched again after a call that may run program code.
struct DialogInfo {
  DLGPROC proc = nullptr;
  LPARAM param = 0;
  int templateId = 0;
  std::string templateName;
  // The controls its template gives (and those its code makes, by name), in
  // order: what an answer may call them and what a message lists.
  std::vector<win::NamedControl> controls;
  // EndDialog sets this and hides the window; the window itself lives on until its owner, such as
  // RunModalDialog, destroys it.
  bool ended = false;
  INT_PTR result = 0;
  // Made from the template's face and size, replaced by WM_SETFONT; the font held when
  // WM_NCDESTROY arrives is deleted there.
  HFONT font = nullptr;
  // Zero means that no default was set by DM_SETDEFID, and DialogGetDefId then searches the
  // buttons.
  int defId = 0;
  // The control that had the focus when the dialog was deactivated, given back on WM_SETFOCUS if
  // it is still inside the dialog.
  HWND lastFocus = nullptr;
};

// A map keeps its entries in place when others are added, so opening a nested dialog does not move
// the state of the one below it.
std::map<HWND, DialogInfo>& Infos() {
  static std::map<HWND, DialogInfo> infos;
  return infos;
}

// Null for a handle that has no dialog state, either not yet entered or already erased. Other code
// here uses this as the test for being a dialog.
DialogInfo* InfoOf(HWND h) {
  auto it = Infos().find(h);
  return it == Infos().end() ? nullptr : &it->second;
}

// The folder is indexed at first need from the head of each file (its id
// and name), and a template is parsed only when it is asked for: a run
// shows a few of the many templates. Everything the index cannot answer
// (a control's name, a file whose head is not the usual `{ "id": N, "name":
// "..."`) reads the whole folder as one pass, as the index would have
// given the same answers.
struct Registry {
  // These win over templates of the folder with the same id or name, and they stay when the folder
  // is changed.
  std::map<int, win::DialogTemplate> registered;
  // Callers hold pointers into this map, so an entry may be changed in place but must not be
  // erased while a dialog is being built from it.
  std::map<int, win::DialogTemplate> loaded;
  std::string folder;
  bool folderSet = false;
  bool folderIndexed = false;
  // Once set, `loaded` alone answers for the folder and the index tables are no longer used for
  // lookups.
  bool folderRead = false;
  std::map<int, std::string> paths;             // id -> file (the last file in name order wins)
  std::map<std::string, std::set<int>> titled;  // template name -> ids of files so headed
  std::set<int> failed;                         // ids whose file did not parse
  std::set<std::string> parsed;                 // files parsed one by one (loaded or failed)
  std::map<std::string, std::string> heads;     // file -> the template name its head gives
  // Names of templates and controls to their numbers. Registering a template or reading the whole
  // folder fills it; loading one indexed template does not.
  std::map<std::string, int> names;
};

Registry& Reg() {
  static Registry r;
  return r;
}

// Asks the dynamic loader which file holds this very function, so inside a shared library the
// answer is the library's folder and not that of the host program. Falls back to the current
// folder.
std::string ModuleFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
  }
  return ".";
}

// The macro S builds each key from the spelling of the constant itself, so a name and its value
// cannot drift apart. A style missing here can still be given in a template as a number.
const std::map<std::string, DWORD>& StyleNames() {
  static const std::map<std::string, DWORD> names = {
#define S(n) {#n, DWORD(n)}
      S(WS_OVERLAPPED),
      S(WS_POPUP),
      S(WS_CHILD),
      S(WS_MINIMIZE),
      S(WS_VISIBLE),
      S(WS_DISABLED),
      S(WS_CLIPSIBLINGS),
      S(WS_CLIPCHILDREN),
      S(WS_MAXIMIZE),
      S(WS_CAPTION),
      S(WS_BORDER),
      S(WS_DLGFRAME),
      S(WS_VSCROLL),
      S(WS_HSCROLL),
      S(WS_SYSMENU),
      S(WS_THICKFRAME),
      S(WS_GROUP),
      S(WS_TABSTOP),
      S(WS_MINIMIZEBOX),
      S(WS_MAXIMIZEBOX),
      S(WS_OVERLAPPEDWINDOW),
      S(WS_POPUPWINDOW),
      S(WS_EX_DLGMODALFRAME),
      S(WS_EX_NOPARENTNOTIFY),
      S(WS_EX_TOPMOST),
      S(WS_EX_ACCEPTFILES),
      S(WS_EX_TRANSPARENT),
      S(WS_EX_TOOLWINDOW),
      S(WS_EX_WINDOWEDGE),
      S(WS_EX_CLIENTEDGE),
      S(WS_EX_CONTROLPARENT),
      S(WS_EX_STATICEDGE),
      S(WS_EX_APPWINDOW),
      S(DS_ABSALIGN),
      S(DS_SYSMODAL),
      S(DS_3DLOOK),
      S(DS_FIXEDSYS),
      S(DS_SETFONT),
      S(DS_MODALFRAME),
      S(DS_CONTROL),
      S(DS_CENTER),
      S(DS_SHELLFONT),
      S(SS_LEFT),
      S(SS_CENTER),
      S(SS_RIGHT),
      S(SS_ICON),
      S(SS_BLACKRECT),
      S(SS_GRAYRECT),
      S(SS_WHITERECT),
      S(SS_BLACKFRAME),
      S(SS_GRAYFRAME),
      S(SS_WHITEFRAME),
      S(SS_SIMPLE),
      S(SS_LEFTNOWORDWRAP),
      S(SS_OWNERDRAW),
      S(SS_BITMAP),
      S(SS_ETCHEDHORZ),
      S(SS_ETCHEDVERT),
      S(SS_ETCHEDFRAME),
      S(SS_NOPREFIX),
      S(SS_NOTIFY),
      S(SS_CENTERIMAGE),
      S(SS_SUNKEN),
      S(SS_ENDELLIPSIS),
      S(SS_PATHELLIPSIS),
      S(BS_PUSHBUTTON),
      S(BS_DEFPUSHBUTTON),
      S(BS_CHECKBOX),
      S(BS_AUTOCHECKBOX),
      S(BS_RADIOBUTTON),
      S(BS_3STATE),
      S(BS_AUTO3STATE),
      S(BS_GROUPBOX),
      S(BS_USERBUTTON),
      S(BS_AUTORADIOBUTTON),
      S(BS_OWNERDRAW),
      S(BS_LEFTTEXT),
      S(BS_ICON),
      S(BS_BITMAP),
      S(BS_LEFT),
      S(BS_RIGHT),
      S(BS_CENTER),
      S(BS_TOP),
      S(BS_BOTTOM),
      S(BS_VCENTER),
      S(BS_PUSHLIKE),
      S(BS_MULTILINE),
      S(BS_NOTIFY),
      S(BS_FLAT),
      S(ES_LEFT),
      S(ES_CENTER),
      S(ES_RIGHT),
      S(ES_MULTILINE),
      S(ES_UPPERCASE),
      S(ES_LOWERCASE),
      S(ES_PASSWORD),
      S(ES_AUTOVSCROLL),
      S(ES_AUTOHSCROLL),
      S(ES_NOHIDESEL),
      S(ES_OEMCONVERT),
      S(ES_READONLY),
      S(ES_WANTRETURN),
      S(ES_NUMBER),
      S(CBS_SIMPLE),
      S(CBS_DROPDOWN),
      S(CBS_DROPDOWNLIST),
      S(CBS_OWNERDRAWFIXED),
      S(CBS_OWNERDRAWVARIABLE),
      S(CBS_AUTOHSCROLL),
      S(CBS_OEMCONVERT),
      S(CBS_SORT),
      S(CBS_HASSTRINGS),
      S(CBS_NOINTEGRALHEIGHT),
      S(CBS_DISABLENOSCROLL),
      S(CBS_UPPERCASE),
      S(CBS_LOWERCASE),
      S(LBS_NOTIFY),
      S(LBS_SORT),
      S(LBS_NOREDRAW),
      S(LBS_MULTIPLESEL),
      S(LBS_OWNERDRAWFIXED),
      S(LBS_OWNERDRAWVARIABLE),
      S(LBS_HASSTRINGS),
      S(LBS_USETABSTOPS),
      S(LBS_NOINTEGRALHEIGHT),
      S(LBS_MULTICOLUMN),
      S(LBS_WANTKEYBOARDINPUT),
      S(LBS_EXTENDEDSEL),
      S(LBS_DISABLENOSCROLL),
      S(LBS_NOSEL),
      S(LBS_STANDARD),
      S(SBS_HORZ),
      S(SBS_VERT),
      S(LVS_ICON),
      S(LVS_REPORT),
      S(LVS_SMALLICON),
      S(LVS_LIST),
      S(LVS_SINGLESEL),
      S(LVS_SHOWSELALWAYS),
      S(LVS_SORTASCENDING),
      S(LVS_SORTDESCENDING),
      S(LVS_SHAREIMAGELISTS),
      S(LVS_NOLABELWRAP),
      S(LVS_AUTOARRANGE),
      S(LVS_EDITLABELS),
      S(LVS_OWNERDATA),
      S(LVS_NOSCROLL),
      S(LVS_NOCOLUMNHEADER),
      S(LVS_NOSORTHEADER),
      S(TVS_HASBUTTONS),
      S(TVS_HASLINES),
      S(TVS_LINESATROOT),
      S(TVS_EDITLABELS),
      S(TVS_DISABLEDRAGDROP),
      S(TVS_SHOWSELALWAYS),
      S(TVS_CHECKBOXES),
      S(TVS_TRACKSELECT),
      S(TVS_SINGLEEXPAND),
      S(TVS_INFOTIP),
      S(TVS_FULLROWSELECT),
      S(UDS_WRAP),
      S(UDS_SETBUDDYINT),
      S(UDS_ALIGNRIGHT),
      S(UDS_ALIGNLEFT),
      S(UDS_AUTOBUDDY),
      S(UDS_ARROWKEYS),
      S(UDS_HORZ),
      S(UDS_NOTHOUSANDS),
      S(PBS_SMOOTH),
      S(PBS_VERTICAL),
      S(PBS_MARQUEE),
      S(TBS_AUTOTICKS),
      S(TBS_VERT),
      S(TBS_TOP),
      S(TBS_BOTH),
      S(TBS_NOTICKS),
      S(TCS_BUTTONS),
      S(TCS_MULTILINE),
      S(TCS_FIXEDWIDTH),
      S(TCS_FOCUSNEVER),
      S(TTS_ALWAYSTIP),
      S(TTS_NOPREFIX),
      S(TTS_BALLOON),
#undef S
  };
  return names;
}

// IDC_STATIC is -1, the same value ResourceIdFromName returns for an unknown name. A caller that
// must tell the two apart has to compare the name, as Perform does.
const std::map<std::string, int>& StandardIds() {
  static const std::map<std::string, int> ids = {
      {"IDOK", IDOK},   {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE},
      {"IDYES", IDYES}, {"IDNO", IDNO},         {"IDCLOSE", IDCLOSE}, {"IDHELP", IDHELP},   {"IDC_STATIC", -1},
  };
  return ids;
}

// Lower case is used for the alias search alone: "ListView" becomes SysListView32, while a name
// without an alias is passed on in its own spelling.
std::u16string ClassAlias(const std::string& name) {
  static const std::map<std::string, const char16_t*> aliases = {
      {"listview", u"SysListView32"},   {"treeview", u"SysTreeView32"},     {"spin", u"msctls_updown32"},
      {"updown", u"msctls_updown32"},   {"progress", u"msctls_progress32"}, {"tab", u"SysTabControl32"},
      {"slider", u"msctls_trackbar32"}, {"trackbar", u"msctls_trackbar32"}, {"richedit", u"RichEdit20W"},
      {"tooltip", u"tooltips_class32"},
  };
  std::string lower;
  // tolower is undefined for negative values, which bytes above 127 can be as plain char, hence
  // the cast.
  for (char c : name) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  auto it = aliases.find(lower);
  return it != aliases.end() ? std::u16string(it->second) : FromUtf8(name);
}

// Accepts one style or a list of them and combines the bits with OR: ["WS_CHILD", 16] gives
// 0x40000010. An empty list gives 0. The first entry that cannot be read ends the work with its
// reason in `error`.
bool ReadStyle(const json& value, DWORD* out, std::string* error) {
  *out = 0;
  auto one = [&](const json& v) {
    if (v.is_number_integer()) {
      *out |= DWORD(v.get<long long>());
      return true;
    }
    if (!v.is_string()) {
      *error = "a style must be a name or a number";
      return false;
    }
    std::string name = v.get<std::string>();
    DWORD bits = 0;
    if (win::StyleFromName(name, &bits)) {
      *out |= bits;
      return true;
    }
    char* end = nullptr;
    // Base 0 takes decimal, 0x hexadecimal and octal with a leading zero, so "0x50" is 80. The
    // whole text must be used up, so "12abc" ends as an unknown style.
    unsigned long n = std::strtoul(name.c_str(), &end, 0);
    if (!name.empty() && end && !*end) {
      *out |= DWORD(n);
      return true;
    }
    *error = "unknown style \"" + name + "\"";
    return false;
  };
  if (value.is_array()) {
    for (const auto& v : value)
      if (!one(v)) return false;
    return true;
  }
  return one(value);
}

bool ReadRect(const json& value, int* x, int* y, int* cx, int* cy, std::string* error) {
  if (!value.is_array() || value.size() != 4 ||
      !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_number_integer(); })) {
    *error = "\"rect\" must be [x, y, width, height] in dialog units";
    return false;
  }
  *x = value[0].get<int>();
  *y = value[1].get<int>();
  *cx = value[2].get<int>();
  *cy = value[3].get<int>();
  // A negative position is allowed, since a control or dialog may lie partly outside; a negative
  // size is refused.
  if (*cx < 0 || *cy < 0) {
    *error = "\"rect\" has a negative size";
    return false;
  }
  return true;
}

// A later entry replaces an earlier one of the same name, so the order of the calls decides which
// number a shared name gets. Unnamed templates and items are left out.
void IndexNames(const win::DialogTemplate& t) {
  auto& names = Reg().names;
  if (!t.name.empty()) names[t.name] = t.id;
  for (const auto& item : t.items)
    if (!item.name.empty()) names[item.name] = item.id;
  for (const auto& made : t.madeByCode) names[made.name] = made.id;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // The length test comes first because the substr position would otherwise wrap for short
    // names; a file called just ".json" is left out too.
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") files.push_back(folder + "/" + name);
  }
  closedir(dir);
  // readdir gives no fixed order. Sorting makes the result the same on each run, and it decides
  // which file wins when two carry one id.
  std::sort(files.begin(), files.end());
  return files;
}

// A file that cannot be opened gives an empty text, which the template parser then refuses as not
// being a JSON object.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first bytes of a file (fewer when it is shorter): the index needs
// only a template's head, not the whole file.
std::string ReadStart(const std::string& path, size_t most) {
  std::ifstream in(path, std::ios::binary);
  std::string text(most, '\0');
  in.read(text.data(), static_cast<std::streamsize>(most));
  // gcount is what was really read: a 200-byte file asked for 512 bytes is cut back to 200, and a
  // file that did not open gives an empty text.
  text.resize(in.gcount() > 0 ? static_cast<size_t>(in.gcount()) : 0);
  return text;
}

// Reads `{ "id": N, "name": "X"` at the start of a template; false for any
// other head (the file is then parsed whole). The name must hold no escape,
// so that it stands as the parser will read it.
bool ReadHead(const std::string& text, int* id, std::string* name) {
  size_t i = 0, n = text.size();
  // Skips the four characters that JSON counts as white space.
  auto blank = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  // Skips blanks, then steps past the word if it stands there. The index never exceeds the length,
  // which compare needs; at the end of the text it simply reports a mismatch.
  auto expect = [&](const char* word) {
    blank();
    size_t len = std::strlen(word);
    if (text.compare(i, len, word) != 0) return false;
    i += len;
    return true;
  };
  if (!expect("{") || !expect("\"id\"") || !expect(":")) return false;
  blank();
  size_t start = i;
  if (i < n && text[i] == '-') ++i;
  size_t digits = i;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
  // At least one digit is needed, and at most nine are taken: 999999999 still fits an int, so stoi
  // cannot overflow.
  if (i == digits || i - digits > 9) return false;
  // JSON allows no leading zeros: "0" passes, "007" is left for the parser to judge.
  if (text[digits] == '0' && i - digits > 1) return false;
  // A number such as 12.5 or 1e3 would otherwise be read as its leading digits.
  if (i < n && (text[i] == '.' || text[i] == 'e' || text[i] == 'E')) return false;
  *id = std::stoi(text.substr(start, i - start));
  if (!expect(",") || !expect("\"name\"") || !expect(":") || !expect("\"")) return false;
  size_t close = i;
  // Stops at the closing quote, at a backslash, or at a control character, which JSON forbids
  // inside a string. Only the quote is accepted below, so a name cut off by the end of the text
  // also fails.
  while (close < n && text[close] != '"' && text[close] != '\\' && static_cast<unsigned char>(text[close]) >= 0x20)
    ++close;
  if (close >= n || text[close] != '"') return false;
  *name = text.substr(i, close - i);
  return true;
}

// Parses one file; the template, or a logged reason and false.
bool ParseFile(const std::string& path, const std::string& text, win::DialogTemplate* t) {
  std::string error;
  if (!win::ParseDialogTemplate(text, t, &error)) {
    LogLine("dialog template " + path + " is not usable: " + error);
    return false;
  }
  return true;
}

// Declared ahead because IndexFolder and LoadIndexed both fall back on it.
void ReadFolder();

// Works in two passes: it first collects the heads of the files, and fills the tables when they
// could all be read. A fallback to ReadFolder thus leaves `paths` empty, which is how ReadFolder
// knows that no index was built.
void IndexFolder() {
  Registry& r = Reg();
  if (r.folderIndexed || r.folderRead) return;
  r.folderIndexed = true;
  std::vector<std::pair<int, std::string>> heads;
  std::vector<std::string> files = FolderFiles(win::DialogTemplateFolder());
  for (const auto& path : files) {
    int id = 0;
    std::string name;
    // Not the usual head (or one longer than this): the whole folder is
    // read the plain way.
    if (!ReadHead(ReadStart(path, 512), &id, &name)) return ReadFolder();
    heads.emplace_back(id, name);
  }
  // With a.json and b.json both holding id 5, paths[5] ends as b.json, the later name, while
  // `titled` keeps 5 under the heading of either file. A lookup by name must therefore check the
  // template it gets.
  for (size_t i = 0; i < files.size(); ++i) {
    auto [id, name] = heads[i];
    if (r.paths.count(id)) LogLine("dialog template " + files[i] + " repeats the id " + std::to_string(id));
    r.paths[id] = files[i];
    r.titled[name].insert(id);
    r.heads[files[i]] = name;
  }
}

// The template of an indexed id, parsed on first need.
const win::DialogTemplate* LoadIndexed(int id) {
  // The pointer returned leads into `loaded` and stays good until the template folder is set
  // again.
  Registry& r = Reg();
  auto lt = r.loaded.find(id);
  if (lt != r.loaded.end()) return &lt->second;
  // After a full read a missing id is final. An id in `failed` is not tried again, so its reason
  // is logged once.
  if (r.folderRead || r.failed.count(id)) return nullptr;
  auto pt = r.paths.find(id);
  if (pt == r.paths.end()) return nullptr;
  // Marked before parsing, so that a later full read skips the file whether it parsed or failed.
  r.parsed.insert(pt->second);
  win::DialogTemplate t;
  if (!ParseFile(pt->second, ReadText(pt->second), &t)) {
    r.failed.insert(id);
    return nullptr;
  }
  if (t.id != id) {
    // The head did not say what the parser reads (a repeated key): the
    // index cannot be trusted, so the folder is read whole.
    r.parsed.erase(pt->second);
    ReadFolder();
    lt = r.loaded.find(id);
    return lt == r.loaded.end() ? nullptr : &lt->second;
  }
  return &(r.loaded[id] = std::move(t));
}

// Runs once per folder setting and completes `loaded` and `names`. Templates already loaded
// through the index are kept, and only their names are added.
void ReadFolder() {
  Registry& r = Reg();
  if (r.folderRead) return;
  r.folderRead = true;
  // A filled `paths` means IndexFolder finished and has already reported repeated ids.
  bool indexed = !r.paths.empty();
  for (const auto& path : FolderFiles(win::DialogTemplateFolder())) {
    if (r.parsed.count(path)) {
      // Parsed already (its failure logged); a loaded template stays where
      // it is, as a dialog may be using it.
      for (const auto& [id, file] : r.paths)
        if (file == path && r.loaded.count(id)) IndexNames(r.loaded[id]);
      continue;
    }
    win::DialogTemplate t;
    if (!ParseFile(path, ReadText(path), &t)) continue;
    // The index logged repeated ids already.
    if (r.loaded.count(t.id) && !indexed)
      LogLine("dialog template " + path + " repeats the id " + std::to_string(t.id));
    // The last file in name order wins a repeated id, unless the file the index chose for that id
    // was parsed before: its template may be in use and stays. Replacing assigns into the existing
    // entry, so its address does not change.
    auto lt = r.loaded.find(t.id);
    if (lt == r.loaded.end()) r.loaded.emplace(t.id, t);
    else if (auto pt = r.paths.find(t.id); pt == r.paths.end() || !r.parsed.count(pt->second)) lt->second = t;
    IndexNames(t);
  }
}

// Four horizontal dialog units make one character width of 6 pixels, eight vertical units one
// height of 13. MulDiv rounds to the nearest: DluX(50) is 75, and DluY(14) is 182 / 8 = 22.75, so
// 23. GetDialogBaseUnits reports the same 6 and 13 and must change with these.
int DluX(int x) { return MulDiv(x, 6, 4); }
int DluY(int y) { return MulDiv(y, 13, 8); }

// Reads the style bit of the child itself and not IsWindowVisible, so it also finds a control
// while the dialog is still hidden, as it is during creation. Looks at direct children, not into
// pages.
HWND FirstTabStop(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
  }
  return nullptr;
}

}  // namespace

namespace win::detail {

bool IsDialogWindow(HWND hwnd) { return InfoOf(hwnd) != nullptr; }

void LogLine(const std::string& line) { win::responder::LogLine(line); }

// During CreateWindowExW the dialog has no DialogInfo yet, so the messages of that phase pass
// through here straight to the defaults and do not reach the dialog's procedure.
LRESULT DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcW(h, msg, wp, lp); }

}  // namespace win::detail

namespace win {

// The spelling must match exactly, case included; on failure `value` is left as it was.
bool StyleFromName(const std::string& name, DWORD* value) {
  auto it = StyleNames().find(name);
  if (it == StyleNames().end()) return false;
  *value = it->second;
  return true;
}

// Builds the template in a local and copies it to `out` at the very end, so a text that is refused
// leaves the caller's template untouched. The caller may pass null for `error`.
bool ParseDialogTemplate(const std::string& text, DialogTemplate* out, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  // The last argument turns off exceptions for malformed text; the parser then returns a discarded
  // value, tested next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  DialogTemplate t;
  if (!doc.contains("id") || !doc["id"].is_number_integer()) {
    *error = "\"id\" (a number) is missing";
    return false;
  }
  t.id = doc["id"].get<int>();
  if (doc.contains("name")) t.name = doc["name"].get<std::string>();
  if (doc.contains("caption")) t.caption = FromUtf8(doc["caption"].get<std::string>());
  if (doc.contains("style") && !ReadStyle(doc["style"], &t.style, error)) return false;
  if (doc.contains("exStyle") && !ReadStyle(doc["exStyle"], &t.exStyle, error)) return false;
  if (doc.contains("rect") && !ReadRect(doc["rect"], &t.x, &t.y, &t.cx, &t.cy, error)) return false;
  if (doc.contains("font")) {
    const json& f = doc["font"];
    if (!f.is_array() || f.size() != 2 || !f[0].is_string() || !f[1].is_number_integer()) {
      *error = "\"font\" must be [face, points]";
      return false;
    }
    t.fontFace = FromUtf8(f[0].get<std::string>());
    t.fontSize = f[1].get<int>();
  }
  if (doc.contains("controls")) {
    if (!doc["controls"].is_array()) {
      *error = "\"controls\" must be a list";
      return false;
    }
    int index = 0;
    for (const json& c : doc["controls"]) {
      // The index counts from zero, so the first control of the list is reported as "control 0: ".
      std::string where = "control " + std::to_string(index++) + ": ";
      if (!c.is_object()) {
        *error = where + "not an object";
        return false;
      }
      DialogItemTemplate item;
      if (c.contains("id")) {
        if (!c["id"].is_number_integer()) {
          *error = where + "\"id\" must be a number";
          return false;
        }
        item.id = c["id"].get<int>();
      }
      if (c.contains("name")) item.name = c["name"].get<std::string>();
      if (!c.contains("class") || !c["class"].is_string()) {
        *error = where + "\"class\" is missing";
        return false;
      }
      item.className = ClassAlias(c["class"].get<std::string>());
      if (c.contains("style") && !ReadStyle(c["style"], &item.style, error)) {
        *error = where + *error;
        return false;
      }
      if (c.contains("exStyle") && !ReadStyle(c["exStyle"], &item.exStyle, error)) {
        *error = where + *error;
        return false;
      }
      // These two bits are added whatever the template says, as the control is created inside the
      // dialog. Setting "visible" to false is thus the way to hide one; leaving WS_VISIBLE out of
      // the style does not.
      item.style |= WS_CHILD | WS_VISIBLE;
      if (c.contains("visible") && c["visible"].is_boolean() && !c["visible"].get<bool>()) item.style &= ~WS_VISIBLE;
      if (c.contains("disabled") && c["disabled"].is_boolean() && c["disabled"].get<bool>()) item.style |= WS_DISABLED;
      if (c.contains("text")) item.text = FromUtf8(c["text"].get<std::string>());
      if (!c.contains("rect")) {
        *error = where + "\"rect\" is missing";
        return false;
      }
      if (!ReadRect(c["rect"], &item.x, &item.y, &item.cx, &item.cy, error)) {
        *error = where + *error;
        return false;
      }
      t.items.push_back(item);
    }
  }
  // Controls the program creates itself. No window is made from these entries; they let an answer
  // use the names and let messages list them.
  if (doc.contains("madeByCode")) {
    if (!doc["madeByCode"].is_array()) {
      *error = "\"madeByCode\" must be a list";
      return false;
    }
    for (const json& c : doc["madeByCode"]) {
      if (!c.is_object() || !c.contains("id") || !c["id"].is_number_integer() || !c.contains("name") ||
          !c["name"].is_string()) {
        *error = "\"madeByCode\": each entry needs a number \"id\" and a text \"name\"";
        return false;
      }
      t.madeByCode.push_back({c["id"].get<int>(), c["name"].get<std::string>()});
    }
  }
  *out = t;
  return true;
}

// Replaces a registered template with the same id. Its names are indexed at once, so
// ResourceIdFromName can find them without the template being loaded again.
void RegisterDialogTemplate(const DialogTemplate& dialog) {
  Reg().registered[dialog.id] = dialog;
  IndexNames(dialog);
}

bool RegisterDialogTemplateJson(const std::string& text, std::string* error) {
  DialogTemplate t;
  if (!ParseDialogTemplate(text, &t, error)) return false;
  RegisterDialogTemplate(t);
  return true;
}

// Later lookups of this id are answered from the folder again.
void UnregisterDialogTemplate(int id) { Reg().registered.erase(id); }

// Registered templates come first, then the index, which parses the one file that is needed. Null
// when neither knows the id or the file does not parse.
const DialogTemplate* FindDialogTemplate(int id) {
  Registry& r = Reg();
  auto it = r.registered.find(id);
  if (it != r.registered.end()) return &it->second;
  IndexFolder();
  // IndexFolder may have fallen back to reading the whole folder, so the flag is tested after the
  // call.
  if (!r.folderRead) return LoadIndexed(id);
  auto lt = r.loaded.find(id);
  return lt == r.loaded.end() ? nullptr : &lt->second;
}

const DialogTemplate* FindDialogTemplate(const std::string& name) {
  Registry& r = Reg();
  for (auto& [id, t] : r.registered)
    if (t.name == name) return &t;
  IndexFolder();
  if (!r.folderRead) {
    auto nt = r.titled.find(name);
    if (nt == r.titled.end()) return nullptr;
    // In id order, as a walk of the whole folder would find them.
    for (int id : nt->second) {
      const DialogTemplate* t = LoadIndexed(id);
      // Loading may have shown that the index is wrong and caused a full read. The tables no
      // longer count then, and the walk over `loaded` below gives the answer.
      if (r.folderRead) break;
      // Two files may share an id: if a.json is headed 5 "A" and b.json 5 "B", asking for "A"
      // loads b.json, whose name does not match.
      if (t && t->name == name) return t;
    }
    if (!r.folderRead) return nullptr;
  }
  for (auto& [id, t] : r.loaded)
    if (t.name == name) return &t;
  return nullptr;
}

// Forgets what was indexed and loaded from the former folder; reading starts anew at the next
// lookup. Pointers to folder templates obtained earlier are invalid afterwards, so the call
// belongs before dialogs are built from them.
void SetDialogTemplateFolder(const std::string& folder) {
  Registry& r = Reg();
  r.folder = folder;
  r.folderSet = true;
  r.folderIndexed = false;
  r.folderRead = false;
  r.loaded.clear();
  r.paths.clear();
  r.titled.clear();
  r.failed.clear();
  r.parsed.clear();
  r.heads.clear();
}

std::string DialogTemplateFolder() {
  Registry& r = Reg();
  return r.folderSet ? r.folder : ModuleFolder() + "/dialogs";
}

// Tries the standard ids, then the index, then the names of all files, and finally the text as a
// number, so "0x3E9" gives 1001. Returns -1 when nothing fits.
int ResourceIdFromName(const std::string& name) {
  auto s = StandardIds().find(name);
  if (s != StandardIds().end()) return s->second;
  Registry& r = Reg();
  IndexFolder();
  if (!r.folderRead) {
    // A template's own name is in the index when one file, the one its id
    // is read from, is headed so and parses; anything else (a control's
    // name, a file that fails) is answered from every file.
    auto nt = r.titled.find(name);
    // A name already in `names` may belong to a control with another number, and one with two ids
    // is ambiguous; both are left to the full read.
    if (nt != r.titled.end() && nt->second.size() == 1 && !r.names.count(name)) {
      int id = *nt->second.begin();
      // The file its id is read from must carry this heading, because a repeated id may point to
      // another file. LoadIndexed can itself cause a full read, hence the last test.
      if (r.heads[r.paths[id]] == name && LoadIndexed(id) && !r.folderRead) return id;
    }
    ReadFolder();
  }
  auto it = Reg().names.find(name);
  if (it != Reg().names.end()) return it->second;
  char* end = nullptr;
  long v = std::strtol(name.c_str(), &end, 0);
  if (!name.empty() && end && !*end) return int(v);
  return -1;
}

// Creates the window hidden, then its controls, then sends WM_INITDIALOG, and shows it last.
// Returns null if the window could not be made or was destroyed by program code on the way.
HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
  EnsureBuiltinClasses();
  DWORD style = t.style;
  // The template gives the size of the client area; the frame and caption for the style are added
  // around it.
  RECT r{0, 0, DluX(t.cx), DluY(t.cy)};
  AdjustWindowRectEx(&r, style, FALSE, t.exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = DluX(t.x), y = DluY(t.y);
  if (!(style & WS_CHILD)) {
    // Pop-up dialogs appear centred over their owner, or the screen.
    RECT area{0, 0, 1920, 1080};
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (owner) GetWindowRect(owner, &area);
    // On the 1920 wide screen a dialog 300 pixels wide starts at 0 + (1920 - 300) / 2 = 810. One
    // larger than its owner gets a start left of the owner's edge.
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has filled them.
  HWND h = CreateWindowExW(t.exStyle, u"#32770", t.caption.c_str(), style & ~WS_VISIBLE, x, y, width, height, parent,
                           nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  // From here on messages reach the dialog's procedure. This reference must not be used after the
  // first message sent below, since a handler could destroy the dialog and so erase the entry.
  DialogInfo& info = Infos()[h];
  info.proc = proc;
  info.param = param;
  info.templateId = t.id;
  info.templateName = t.name;
  // Items numbered -1 share that number and cannot be addressed by it, so answers are not offered
  // them.
  for (const auto& item : t.items)
    if (item.id != -1) info.controls.push_back({item.id, item.name});
  for (const auto& made : t.madeByCode) info.controls.push_back(made);
  SetWindowLongPtrW(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  LOGFONTW lf;
  // A negative height asks for the character height without the internal leading. At 96 dots per
  // inch, 8 points give -MulDiv(8, 96, 72) = -11.
  lf.lfHeight = -MulDiv(t.fontSize, 96, 72);
  lf.lfWeight = FW_NORMAL;
  CopyOut(t.fontFace, lf.lfFaceName, LF_FACESIZE);
  info.font = CreateFontIndirectW(&lf);
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), FALSE);
  for (const auto& item : t.items) {
    // Creating the previous control may have run program code that destroyed the dialog.
    if (!IsWindow(h)) return nullptr;
    // Control ids travel as 16 bits, so -1 is kept as 0xFFFF; GetDlgItem treats the two as equal.
    UINT_PTR id = item.id == -1 ? 0xFFFF : UINT_PTR(item.id);
    HWND c =
        CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style, DluX(item.x), DluY(item.y),
                        DluX(item.cx), DluY(item.cy), h, reinterpret_cast<HMENU>(id), nullptr, nullptr);
    // A control that fails is logged and left out, and the dialog goes on without it.
    if (!c) {
      LogLine("dialog " + std::to_string(t.id) + ": control " + std::to_string(item.id) + " of class \"" +
              ToUtf8(item.className) + "\" could not be created");
      continue;
    }
    // Looked up again for each control, as creating it may have changed the dialog's font or
    // removed its state.
    if (DialogInfo* i = InfoOf(h)) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(i->font), FALSE);
  }
  if (!IsWindow(h)) return nullptr;
  HWND first = FirstTabStop(h);
  // Sent after the controls exist, so the procedure can fill them. wParam carries the control that
  // would get the focus, lParam the caller's parameter.
  LRESULT focus = SendMessageW(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(h)) return nullptr;
  if (focus && !DialogEnded(h)) {
    // Searched again because the procedure may have hidden, disabled or created controls since the
    // first search.
    HWND target = FirstTabStop(h);
    if (target) SetFocus(target);
  }
  // A dialog that called EndDialog while being set up is not shown.
  if ((style & WS_VISIBLE) && !DialogEnded(h)) ShowWindow(h, SW_SHOW);
  return h;
}

int DialogTemplateId(HWND dialog) {
  DialogInfo* info = InfoOf(dialog);
  return info ? info->templateId : 0;
}

// False for a handle without dialog state as well, and `result` is then not written.
bool DialogEnded(HWND dialog, INT_PTR* result) {
  DialogInfo* info = InfoOf(dialog);
  if (!info) return false;
  if (result) *result = info->result;
  return info->ended;
}

}  // namespace win

// Marks the dialog and hides it but does not destroy it, so a procedure may still use its handle
// after the call. RunModalLoop sees the mark on its next pass. The result is stored before
// ShowWindow, which may send messages; a second call replaces it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogInfo* info = InfoOf(dialog);
  if (!info) return FALSE;
  info->ended = true;
  info->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Finding controls for the responder: direct children first, then those of
// child dialogs (property pages), a shown one before a hidden one, as a
// person only reaches the controls of the page in front.

namespace {

HWND FindControl(HWND dialog, int id) {
  if (HWND c = GetDlgItem(dialog, id)) return c;
  // The first hidden match is kept and used if no visible one turns up, so a control on a page at
  // the back can still be reached.
  HWND hidden = nullptr;
  for (HWND c : win::ChildWindows(dialog)) {
    if (GetDlgCtrlID(c) != id) continue;
    if (IsWindowVisible(c)) return c;
    if (!hidden) hidden = c;
  }
  return hidden;
}

std::string Describe(const win::ControlRef& ref) { return ref.name.empty() ? std::to_string(ref.id) : ref.name; }

std::string ActionName(win::DialogActionKind kind) {
  switch (kind) {
    case win::DialogActionKind::SetText: return "set text";
    case win::DialogActionKind::SetCheck: return "check";
    case win::DialogActionKind::SelectIndex:
    case win::DialogActionKind::SelectText: return "select";
    case win::DialogActionKind::CheckItem: return "check item";
    case win::DialogActionKind::Click: return "click";
    case win::DialogActionKind::RightClick: return "right click";
    case win::DialogActionKind::Spin: return "spin";
    case win::DialogActionKind::Call: return "call";
  }
  return "?";
}

// The items of a drop-down or list box, in order, at most `limit` of them;
// an item longer than a text field can hold is not read.
std::vector<std::string> ChoiceItems(HWND c, bool combo, int limit = 10000) {
  std::vector<std::string> items;
  // A control that does not know the message or fails answers zero or a negative count, and the
  // loop then does not run.
  int count = static_cast<int>(SendMessageW(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count && i < limit; ++i) {
    int length = static_cast<int>(SendMessageW(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0));
    // An error or an overlong item ends the list; the items read so far are still returned.
    if (length < 0 || length > 65535) break;
    // The message that copies the text takes no buffer size, so the buffer is made from the length
    // asked for just before, with one more character for the terminating zero.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(c, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    items.push_back(ToUtf8(text));
  }
  return items;
}

// The items of a combo box or list box, for the message of an answer that
// named one it does not have; empty for other controls.
std::string ListItems(HWND c) {
  char16_t className[64] = {};
  GetClassNameW(c, className, 64);
  std::u16string kind = win::detail::Lower(std::u16string(className));
  bool combo = kind == u"combobox";
  if (!combo && kind != u"listbox") return "";
  constexpr int kShown = 50;
  // Asks for one item more than is shown: if 51 come back, the list prints 50 and ends in an
  // ellipsis.
  std::vector<std::string> read = ChoiceItems(c, combo, kShown + 1);
  if (read.empty()) return "it has no items";
  std::string items;
  for (size_t i = 0; i < read.size() && i < size_t(kShown); ++i) items += (i ? ", \"" : "\"") + read[i] + "\"";
  if (read.size() > size_t(kShown)) items += ", ...";
  return "its items are " + items;
}

// Why a control did not take an action, as far as can be seen from outside.
std::string WhyRefused(HWND c, const win::DialogAction& a) {
  // The result is appended to a finished sentence, hence the leading colon or blank. Disabled and
  // hidden come first, as they explain a refusal whatever the action was.
  if (!IsWindowEnabled(c)) return ": the control is disabled";
  if (!IsWindowVisible(c)) return ": the control is hidden";
  bool picksItem = a.kind == win::DialogActionKind::SelectText || a.kind == win::DialogActionKind::SelectIndex ||
                   a.kind == win::DialogActionKind::CheckItem;
  if (picksItem) {
    std::string wanted =
        a.kind == win::DialogActionKind::SelectText ? "\"" + ToUtf8(a.text) + "\"" : "index " + std::to_string(a.value);
    std::string items = ListItems(c);
    // An empty list text means the control is neither a combo box nor a list box; one without
    // items says so itself.
    return ": no item " + wanted + (items.empty() ? std::string(" (or a control of another kind)") : "; " + items);
  }
  return " (a control of another kind, or one that refused the input)";
}

// The dialog and its pages (child dialogs), the page shown before hidden
// ones: where an answer's controls are looked for.
std::vector<HWND> DialogAndPages(HWND dialog) {
  std::vector<HWND> shown, hidden;
  // Windows without dialog state are left out, which is why the callers use InfoOf on the results
  // without testing for null.
  if (InfoOf(dialog)) shown.push_back(dialog);
  for (HWND c : win::ChildWindows(dialog))
    if (InfoOf(c)) (IsWindowVisible(c) ? shown : hidden).push_back(c);
  shown.insert(shown.end(), hidden.begin(), hidden.end());
  return shown;
}

// The controls an answer can name in this dialog and its pages, by name
// and number, for the message of an answer that named one it lacks.
std::string ControlsListed(HWND dialog) {
  std::string list;
  for (HWND d : DialogAndPages(dialog)) {
    for (const auto& c : InfoOf(d)->controls)
      list += (list.empty() ? "" : ", ") +
              (c.name.empty() ? std::to_string(c.id) : c.name + " (" + std::to_string(c.id) + ")");
  }
  return list.empty() ? std::string() : "; its controls are " + list;
}

// The id a control name has in this dialog: its own template's name first
// (two dialogs may give one name different numbers), then any template's.
int ControlIdByName(HWND dialog, const std::string& name) {
  // The shown page is searched before hidden ones, so a name that two pages give different numbers
  // means the page in front.
  for (HWND d : DialogAndPages(dialog))
    for (const auto& c : InfoOf(d)->controls)
      if (c.name == name) return c.id;
  return win::ResourceIdFromName(name);
}

// Plays one action; false (with the reason) when it could not be done.
bool Perform(HWND dialog, const win::DialogAction& a, std::string* why) {
  // A call needs no control, so it is done before one is looked for; an empty function counts as
  // done.
  if (a.kind == win::DialogActionKind::Call) {
    if (a.call) a.call(dialog);
    return true;
  }
  int id = a.control.id;
  if (!a.control.name.empty()) {
    id = ControlIdByName(dialog, a.control.name);
    // For IDC_STATIC the value -1 is its real number and not a failed lookup, so that name is let
    // through.
    if (id == -1 && a.control.name != "IDC_STATIC") {
      *why = "no control is named \"" + a.control.name + "\"" + ControlsListed(dialog);
      return false;
    }
  }
  HWND c = FindControl(dialog, id);
  if (!c) {
    *why = "the dialog has no control " + Describe(a.control) + ControlsListed(dialog);
    return false;
  }
  bool ok = false;
  switch (a.kind) {
    case win::DialogActionKind::SetText:
      // A row of zero or more means a cell of a list; a negative row sets the text of the whole
      // control.
      ok = a.row >= 0 ? win::UserSetCellText(c, a.row, a.column, a.text) : win::UserSetText(c, a.text);
      break;
    case win::DialogActionKind::SetCheck: ok = win::UserSetCheck(c, a.value); break;
    case win::DialogActionKind::SelectIndex: ok = win::UserSelectIndex(c, a.value); break;
    case win::DialogActionKind::SelectText: ok = win::UserSelectText(c, a.text); break;
    case win::DialogActionKind::CheckItem: ok = win::UserCheckItem(c, a.value, a.checked); break;
    case win::DialogActionKind::Click: ok = win::UserClick(c); break;
    case win::DialogActionKind::RightClick: {
      RECT area{};
      GetClientRect(c, &area);
      int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
      // Presses and releases in the middle of the client area, at (40, 10) for one of 80 by 20.
      // The chain stops at the first failure, so no release follows a refused press.
      ok = IsWindowVisible(c) && win::UserMouse(c, WM_RBUTTONDOWN, x, y, MK_RBUTTON) &&
           win::UserMouse(c, WM_RBUTTONUP, x, y);
      break;
    }
    case win::DialogActionKind::Spin: ok = win::UserSpin(c, a.value); break;
    case win::DialogActionKind::Call: break;
  }
  if (!ok) *why = "control " + Describe(a.control) + " does not take \"" + ActionName(a.kind) + "\"" + WhyRefused(c, a);
  return ok;
}

std::u16string ClassOf(HWND c) {
  char16_t name[64] = {};
  GetClassNameW(c, name, 64);
  return std::u16string(name);
}

std::string TextOf(HWND c) { return win::GetWindowTextUtf8(c); }

// The rows of a list view, the header first, columns split by tabs.
void ListViewLines(HWND list, std::vector<std::string>* lines) {
  int columns = 0;
  std::string header;
  // The number of columns is found by asking for one after the other until the control refuses.
  for (;; ++columns) {
    char16_t text[256] = {};
    LVCOLUMNW col;
    col.mask = LVCF_TEXT;
    col.pszText = text;
    col.cchTextMax = 256;
    if (!SendMessageW(list, LVM_GETCOLUMNW, columns, reinterpret_cast<LPARAM>(&col))) break;
    header += (columns ? "\t" : "") + ToUtf8(std::u16string(text));
  }
  // A list without columns still has item texts, so it is read as one column and gets no header
  // line.
  if (columns == 0) columns = 1;
  else lines->push_back(header);
  int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      char16_t text[1024] = {};
      LVITEMW item;
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 1024;
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      line += (column ? "\t" : "") + ToUtf8(std::u16string(text));
    }
    lines->push_back(line);
  }
}

// What a person reads in a dialog that reports rather than asks (a list of
// results, a report's text): its texts and the rows of its lists. Nobody
// sees this host's screen, so the log carries them. A dialog with a field
// to type in or a list to choose from asks; nothing of it is repeated.
std::vector<std::string> ReportedContents(HWND dialog) {
  // Goes over the children twice: first to decide whether the dialog asks or reports, hidden
  // controls included, then to collect the visible texts. Nothing is gathered before the decision
  // is made.
  std::vector<std::string> lines;
  bool reports = false;
  for (HWND c : win::ChildWindows(dialog)) {
    std::u16string cls = ClassOf(c);
    LONG style = GetWindowLong(c, GWL_STYLE);
    bool readOnly = (style & ES_READONLY) != 0;
    if (cls == u"Edit" || cls == u"ComboBox" || cls == u"ListBox" || cls == u"SysTreeView32") {
      // A read-only edit box is shown text and does not make the dialog one that asks.
      if (!(cls == u"Edit" && readOnly)) return {};
    }
    // The view kind is a number in the low style bits, so it is compared under its mask and not
    // tested as a flag.
    if (cls == u"SysListView32" && (style & LVS_TYPEMASK) == LVS_REPORT) reports = true;
    if (cls == u"RichEdit20W" && readOnly) reports = true;
  }
  if (!reports) return {};
  for (HWND c : win::ChildWindows(dialog)) {
    if (!IsWindowVisible(c)) continue;
    std::u16string cls = ClassOf(c);
    if (cls == u"SysListView32") {
      ListViewLines(c, &lines);
    } else if (cls == u"Static" || cls == u"Edit" || cls == u"RichEdit20W") {
      std::string text = TextOf(c);
      std::istringstream in(text);
      // Splits at line feeds, drops the carriage return before them and leaves out blank lines:
      // "a\r\n\r\nb" becomes two lines, "a" and "b".
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
      }
    }
  }
  return lines;
}

// A dialog as it is once set up: its template, and for each drop-down and
// list box (its pages' too) the items it holds, which the program fills as
// it runs and the template cannot tell.
std::string DescribeDialog(HWND dialog, const DialogInfo& info) {
  json d;
  d["dialog"] = info.templateId;
  d["name"] = info.templateName;
  d["caption"] = win::GetWindowTextUtf8(dialog);
  json controls = json::array();
  std::vector<HWND> todo = win::ChildWindows(dialog);
  // The list grows while it is walked, as a page adds its own children at the end. An index is
  // used because growing may invalidate iterators, and the limit bounds the walk.
  for (size_t i = 0; i < todo.size() && i < 10000; ++i) {
    HWND c = todo[i];
    if (InfoOf(c)) {  // a page of a property sheet
      for (HWND child : win::ChildWindows(c)) todo.push_back(child);
      continue;
    }
    std::u16string cls = ClassOf(c);
    bool combo = cls == u"ComboBox";
    if (!combo && cls != u"ListBox") continue;
    json control;
    control["id"] = GetDlgCtrlID(c);
    control["items"] = ChoiceItems(c, combo);
    controls.push_back(control);
  }
  d["lists"] = controls;
  return d.dump();
}

// Gives for example: dialog 101 (IDD_SETUP) "Setup". The name in brackets is left out when the
// template has none.
std::string DialogLabel(HWND dialog) {
  DialogInfo* info = InfoOf(dialog);
  std::string label = "dialog " + std::to_string(info ? info->templateId : 0);
  if (info && !info->templateName.empty()) label += " (" + info->templateName + ")";
  label += " \"" + win::GetWindowTextUtf8(dialog) + "\"";
  return label;
}

}  // namespace

namespace win {

// Plays the queued answer on a dialog that has been created and returns the result given to
// EndDialog. The window is not destroyed here. Returns -1 if the handle has no dialog state, and
// IDCANCEL if the state vanished before it was ended.
INT_PTR RunModalLoop(HWND dialog) {
  DialogInfo* info = InfoOf(dialog);
  if (!info) return -1;
  // Made up front, since the lines logged at the end are written even if the window is gone by
  // then.
  std::string label = DialogLabel(dialog);
  if (!info->ended) ShowWindow(dialog, SW_SHOW);
  DialogAnswer answer;
  // Taken even if the dialog ended during its set-up; its actions are then reported as unused at
  // the end.
  bool answered = responder::TakeDialogAnswer(info->templateId, info->templateName, &answer);
  responder::LogLine(label + " shown" + (answered ? "" : " (no answer queued)"));
  size_t step = 0;
  const auto& actions = answer.Actions();
  // Lets waiting messages run first, so that what the program fills in by posted messages is there
  // when the dialog is described.
  PumpMessages(nullptr, 10000, false);
  if (IsWindow(dialog) && responder::Describing() && (info = InfoOf(dialog)) != nullptr)
    responder::DescribeShown(DescribeDialog(dialog, *info));
  if (IsWindow(dialog)) {
    std::vector<std::string> shows = ReportedContents(dialog);
    if (!shows.empty()) {
      std::vector<std::string> lines;
      lines.reserve(shows.size() + 1);
      lines.push_back(label + " shows:");
      for (const std::string& line : shows) lines.push_back("  " + line);
      responder::LogLines(lines);
    }
  }
  INT_PTR result = IDCANCEL;
  // Each pass plays one action, drops the rest or leaves the loop, so the bound is a backstop
  // against an endless run.
  for (int guard = 0; guard < 100000; ++guard) {
    // The last action may have run program code that ended or destroyed the dialog, so its state
    // is fetched anew.
    info = InfoOf(dialog);
    if (!IsWindow(dialog) || !info) break;
    if (info->ended) break;
    if (step < actions.size()) {
      std::string why;
      if (!Perform(dialog, actions[step], &why)) {
        // If the second of five actions fails, step is 1: the log names answer 2 and reports 5 - 1
        // - 1 = 3 dropped. Moving step to the end sends the next pass to the cancel branch and
        // keeps the dropped ones out of the "unused" line.
        responder::NoteAnswerFailure(label + ": answer " + std::to_string(step + 1) + ": " + why);
        responder::LogLine(label + ": answer " + std::to_string(step + 1) + " not usable: " + why +
                           (step + 1 < actions.size() ? "; the " + std::to_string(actions.size() - step - 1) +
                                                            " answer(s) after it are dropped"
                                                      : std::string()));
        step = actions.size();
        continue;
      }
      ++step;
      PumpMessages(nullptr, 10000, false);
      continue;
    }
    responder::LogLine(label + " has no answer left: cancelled");
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // Sent to the dialog itself and not as a click on the button, so it also arrives when there is
    // no Cancel button (lParam is then null) or when it is disabled.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    PumpMessages(nullptr, 10000, false);
    // The program may ignore Cancel. As no person can close the dialog, it is ended by force so
    // that the caller gets control back.
    if (IsWindow(dialog) && (info = InfoOf(dialog)) && !info->ended) {
      responder::LogLine(label + " stayed open on Cancel: ended with IDCANCEL");
      EndDialog(dialog, IDCANCEL);
    }
    break;
  }
  // Fetched once more, because ending the dialog can go along with destroying it; IDCANCEL stands
  // if no ended state is left.
  if ((info = InfoOf(dialog)) != nullptr && info->ended) result = info->result;
  if (step < actions.size())
    responder::LogLine(label + " closed with " + std::to_string(actions.size() - step) + " answer(s) unused");
  responder::LogLine(label + " closed with result " + std::to_string(result));
  return result;
}

INT_PTR RunModalDialog(const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  // An owner that is already disabled is left so: with nested modal dialogs, the run that disabled
  // it is the one that enables it again.
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  HWND h = CreateDialogFromTemplate(t, parent, proc, param);
  INT_PTR result = -1;
  if (h) {
    result = RunModalLoop(h);
    // Destroying the window erases its state, so the result has to be taken first.
    DestroyWindow(h);
  }
  // The owner may have been destroyed while the dialog ran.
  if (reenable && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  return result;
}

}  // namespace win

// ---------------------------------------------------------------------------
// Dialog functions

namespace {
// A small integer may be passed in place of a text pointer, as MAKEINTRESOURCE makes it. This must
// be tested before the pointer is read; null counts as id 0.
const win::DialogTemplate* TemplateFor(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return win::FindDialogTemplate(int(reinterpret_cast<ULONG_PTR>(name)));
  return win::FindDialogTemplate(ToUtf8(name));
}
const win::DialogTemplate* TemplateForA(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return win::FindDialogTemplate(int(reinterpret_cast<ULONG_PTR>(name)));
  return win::FindDialogTemplate(std::string(name ? name : ""));
}
void Missing(const std::string& what) { LogLine("no dialog template " + what); }
std::string NameOf(LPCSTR name) {
  return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name ? name : "");
}
}  // namespace

// The instance is ignored, because templates come from the registry and not from a module's
// resources. A missing template is logged and gives null.
HWND CreateDialogParamW(HINSTANCE, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const win::DialogTemplate* t = TemplateFor(templateName);
  if (!t) {
    Missing(IS_INTRESOURCE(templateName) ? std::to_string(reinterpret_cast<ULONG_PTR>(templateName))
                                         : ToUtf8(templateName));
    return nullptr;
  }
  return win::CreateDialogFromTemplate(*t, parent, proc, param);
}

// The name's bytes go to the lookup as they are, without conversion; apart from that it works as
// the wide form does.
HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const win::DialogTemplate* t = TemplateForA(templateName);
  if (!t) {
    Missing(NameOf(templateName));
    return nullptr;
  }
  return win::CreateDialogFromTemplate(*t, parent, proc, param);
}

// Returns -1 for a missing template, the same value as when the window cannot be created, so the
// log is what tells the two apart.
INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const win::DialogTemplate* t = TemplateFor(templateName);
  if (!t) {
    Missing(IS_INTRESOURCE(templateName) ? std::to_string(reinterpret_cast<ULONG_PTR>(templateName))
                                         : ToUtf8(templateName));
    return -1;
  }
  return win::RunModalDialog(*t, parent, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const win::DialogTemplate* t = TemplateForA(templateName);
  if (!t) {
    Missing(NameOf(templateName));
    return -1;
  }
  return win::RunModalDialog(*t, parent, proc, param);
}

namespace {

// The dialog's own procedure goes first. True when it handled the message:
// `answer` is then what the message answers (the procedure's own value for
// the messages that answer with it, else DWLP_MSGRESULT).
bool AskDialogProcedure(HWND h, DialogInfo* info, UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  // Cleared before the call, so that a handler that sets no result answers 0 and not what an
  // earlier message left behind.
  SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
  INT_PTR r = info->proc(h, msg, wp, lp);
  if (!r) return false;
  switch (msg) {
    // For these messages the procedure's return value is itself the answer, such as a brush for
    // the colour messages or an order for WM_COMPAREITEM.
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM: *answer = r; break;
    default: *answer = GetWindowLongPtrW(h, DWLP_MSGRESULT);
  }
  return true;
}

// Turns closing into a Cancel command and leaves the decision to the dialog's procedure. The
// message does not go on to DefWindowProcW, which would destroy the window. A disabled Cancel
// button blocks closing.
LRESULT DialogClose(HWND h) {
  HWND cancel = GetDlgItem(h, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return 0;
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  return 0;
}

// An id set by DM_SETDEFID wins; otherwise the first button with the default style that also
// reports itself as default is taken. The id is in the low word and DC_HASDEFID in the high word,
// and 0 means there is none.
LRESULT DialogGetDefId(HWND h, const DialogInfo* info) {
  int id = info ? info->defId : 0;
  if (!id) {
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if ((GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
          SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
        id = GetDlgCtrlID(c);
        break;
      }
  }
  return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
}

// WM_NEXTDLGCTL, WM_SETFOCUS and WM_ACTIVATE.
LRESULT DialogFocus(HWND h, DialogInfo* info, UINT msg, WPARAM wp, LPARAM lp) {
  HWND target = nullptr;
  if (msg == WM_NEXTDLGCTL) {
    // With a nonzero lParam, wParam is the control itself; otherwise wParam gives the direction,
    // nonzero meaning the previous tab stop.
    target = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(h, GetFocus(), wp ? TRUE : FALSE);
  } else if (msg == WM_SETFOCUS) {
    // The remembered control may have been destroyed or moved elsewhere since, so it is checked
    // before it gets the focus.
    target = (info && info->lastFocus && IsChild(h, info->lastFocus)) ? info->lastFocus : FirstTabStop(h);
  } else if (info && LOWORD(wp) == WA_INACTIVE) {
    HWND f = GetFocus();
    // A focus outside the dialog is not remembered, and the former entry stays.
    if (f && IsChild(h, f)) info->lastFocus = f;
  }
  if (target) SetFocus(target);
  return 0;
}

}  // namespace

LRESULT DefDlgProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DialogInfo* info = InfoOf(h);
  if (info && info->proc) {
    LRESULT answer = 0;
    if (AskDialogProcedure(h, info, msg, wp, lp, &answer)) return answer;
    // The procedure may have destroyed the dialog. Its state is gone then, and the old pointer
    // must not be used; this is also why it is fetched again below.
    if (!IsWindow(h)) return 0;
    info = InfoOf(h);
  }
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE: return DialogClose(h);
    case WM_SETFONT:
      // Kept here for the controls and for clean-up; the message then goes on so that the window
      // record gets the font as well.
      if (info) info->font = reinterpret_cast<HFONT>(wp);
      break;
    case DM_GETDEFID: return DialogGetDefId(h, info);
    case DM_SETDEFID:
      if (info) info->defId = int(wp);
      return TRUE;
    case WM_NEXTDLGCTL:
    case WM_SETFOCUS:
    case WM_ACTIVATE: return DialogFocus(h, info, msg, wp, lp);
    // Reports the background as erased, which keeps the default from filling it with the class
    // brush; WM_PAINT draws the dialog through PaintControl.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintControl(h, PaintKind::Dialog); return 0;
    // The state ends here. From now on InfoOf gives null for this handle, and `info` must not be
    // used after the erase.
    case WM_NCDESTROY:
      if (info && info->font) DeleteObject(info->font);
      Infos().erase(h);
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// TRUE means the message has been dealt with, by navigation or by dispatching it here, so the
// caller's loop must not dispatch it again. Messages for windows outside the dialog give FALSE.
BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The control that is to get the key says which keys it wants itself; those are passed on to
    // it below and not used for navigation.
    LRESULT code = msg->hwnd ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
          // GetKeyState is negative while the key is down, so Shift with Tab goes backwards.
          HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
          if (next) SetFocus(next);
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (!(code & DLGC_WANTALLKEYS)) {
          LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
          int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          HWND button = GetDlgItem(dialog, id);
          // A disabled default button swallows the key. If no control has the id, the command is
          // still sent, with a null handle.
          if (!button || IsWindowEnabled(button))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if (!(code & DLGC_WANTALLKEYS)) {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (!cancel || IsWindowEnabled(cancel))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        break;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (!(code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))) {
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
          if (next) {
            SetFocus(next);
            // A radio button reached by an arrow key is also clicked, so the choice follows the
            // focus; other controls just get the focus.
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) win::UserClick(next);
          }
          return TRUE;
        }
        break;
    }
  }
  // Reached by messages other than key presses, by keys without a meaning here, and by those the
  // control asked for.
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// The dialog is not needed, as one base unit is used for them all. Edges are converted one by one:
// {4, 8, 54, 22} becomes {6, 13, 81, 36}.
BOOL MapDialogRect(HWND, RECT* rect) {
  if (!rect) return FALSE;
  rect->left = DluX(rect->left);
  rect->right = DluX(rect->right);
  rect->top = DluY(rect->top);
  rect->bottom = DluY(rect->bottom);
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

// Searches direct children and returns the first match, so controls inside a page need
// FindControl. -1 also matches 0xFFFF, the form in which CreateDialogFromTemplate stores it.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id || (id == -1 && GetDlgCtrlID(c) == 0xFFFF)) return c;
  return nullptr;
}

// Windows without WS_CHILD answer 0, so what their id field holds is not mistaken for a control
// number.
int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return int(w->id);
}

// A missing control gives 0, which a control may answer as well, so the result alone does not show
// that it exists.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // Leaves the caller an empty text when the control is missing, provided there is room for the
    // terminator.
    if (buffer && size > 0) *buffer = 0;
    return 0;
  }
  return UINT(GetWindowTextA(c, buffer, size));
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && size > 0) *buffer = 0;
    return 0;
  }
  return UINT(GetWindowTextW(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same 32 bits are read in two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
  // when not.
  std::string t = isSigned ? std::to_string(int(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, t.c_str());
}

// Returns 0 on failure, which is also a valid number; `translated` tells them apart and is set to
// TRUE only once all checks have passed.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  std::string t = win::GetWindowTextUtf8(c);
  // For "  42 " the first kept position is 2 and the last 3, so two characters remain. A text of
  // blanks has neither and fails.
  size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
  if (a == std::string::npos) return 0;
  t = t.substr(a, b - a + 1);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not reset it on success, so an old error would
  // otherwise make a good number fail.
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // Rejects text after the number, so "12px" fails and does not give 12.
  if (!end || *end || errno) return 0;
  // The value is read in 64 bits so that 32-bit limits can be checked: "4294967295" passes as
  // unsigned and fails as signed, and "-1" the other way round.
  if (!isSigned && (v < 0 || v > 0xFFFFFFFFLL)) return 0;
  if (isSigned && (v < INT32_MIN || v > INT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return UINT(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

// Clears the ids from first to last, both included, and checks the one asked for; gaps in the
// numbers are skipped. TRUE only if that control exists in the range. For 10 to 12 with 11 asked
// for, 10 and 12 are cleared.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  bool found = false;
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) continue;
    SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    found = found || id == check;
  }
  return found ? TRUE : FALSE;
}

// Collects the tab stops in child order and steps around them in a ring: with A, B and C, the one
// after C is A and the one before A is C. Null if there are none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) stops.push_back(c);
  }
  if (stops.empty()) return nullptr;
  // A control inside a child (property page) counts as its ancestor.
  while (control && GetParent(control) != dialog && GetParent(control)) control = GetParent(control);
  auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is no tab stop itself, or none at all, starts at the near end: the first stop
  // going forward, the last going back.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  if (previous) return it == stops.begin() ? stops.back() : *(it - 1);
  return (it + 1) == stops.end() ? stops.front() : *(it + 1);
}

// Moves in a ring within the group that RadioGroupMembers gives for the control, leaving out
// hidden and disabled members. Null for a control that is not a direct child of the dialog.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!control || GetParent(control) != dialog) return nullptr;
  std::vector<HWND> group;
  for (HWND c : RadioGroupMembers(control)) {
    LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
    if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) group.push_back(c);
  }
  auto it = std::find(group.begin(), group.end(), control);
  // With nowhere else to go the control itself is returned, so the focus stays where it is.
  if (it == group.end() || group.size() < 2) return control;
  if (previous) return it == group.begin() ? group.back() : *(it - 1);
  return (it + 1) == group.end() ? group.front() : *(it + 1);
}
