// Loading plug-in modules and the version-2.0 handshake, from the host's side.
#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "av/HostApp.h"
#include "av/ProgressLine.h"
#include "core/HostImpl.h"
#include "mfc/WinApp.h"

// Loads plug-in modules from a folder, takes each through the handshake, and later initializes and
// unloads them. A module's entry yields a setup procedure, setup yields a handshake callback, and
// that yields the callbacks kept in the plug-in list; a refusal at any step rejects the module.
// Only plug-ins that finish every step enter the list, which InitPlugins walks in load order and
// UnloadPlugins in reverse. Calls into plug-in code are wrapped so that an exception counts as a
// refusal.
struct _t_ASExtensionRec {
  std::string path;
};

namespace {

// Both the version offered to a plug-in's entry and the highest version accepted in its answer.
ASUns32 gHandshakeVersion = HANDSHAKE_V0200;

std::vector<host::LoadedPlugin>& List() {
  static std::vector<host::LoadedPlugin> list;
  return list;
}

// Held by pointer because each record's address is the plug-in's ASExtension handle and must not
// move when the vector grows.
std::vector<std::unique_ptr<_t_ASExtensionRec>>& Extensions() {
  static std::vector<std::unique_ptr<_t_ASExtensionRec>> list;
  return list;
}

// A plug-in callback must not let an error escape into the host; one that
// does counts as a refusal.
template <typename Proc>
bool CallGuarded(Proc proc, const char* what, const std::string& path) {
  // Callbacks are optional: a missing one counts as success.
  if (!proc) return true;
  try {
    return proc() != 0;
  } catch (const ASHostError& e) {
    host::HostLog(std::string(what) + " of " + path + " raised: " + host::ErrorText(e.code));
  } catch (...) {
    host::HostLog(std::string(what) + " of " + path + " failed");
  }
  return false;
}

}  // namespace

namespace host {

void SetHostHandshakeVersion(ASUns32 version) { gHandshakeVersion = version; }

// On refusal the reason goes to the log and, if why is not null, to the caller. The module is left
// open here; closing it is up to the caller.
bool HandshakeWithPlugin(PlugInMainProcType main, const std::string& path, void* module, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    HostLog("plug-in " + path + " not loaded: " + reason);
    return false;
  };
  if (!main) return fail("it has no entry");
  // The module's application object starts before its entry is called,
  // as the class library starts it when the module is loaded.
  AfxInitModuleApps();
  ASUns32 answered = 0;
  PISetupSDKProcType setup = nullptr;
  bool ok = false;
  try {
    ok = main(gHandshakeVersion, &answered, &setup, nullptr) != 0;
  } catch (...) {
    ok = false;
  }
  if (!ok || !setup) return fail("its entry refused the host");
  // A plug-in may answer with an older version, and the later steps then use its answer rather
  // than the host's offer.
  if (answered > gHandshakeVersion) return fail("it asks for a newer handshake than the host speaks");

  Extensions().push_back(std::make_unique<_t_ASExtensionRec>());
  Extensions().back()->path = path;
  ASExtension extension = Extensions().back().get();

  PISDKData_V0200 sdk{answered, extension, TableByName("Core"), nullptr};
  try {
    ok = setup(answered, &sdk) != 0;
  } catch (...) {
    ok = false;
  }
  if (!ok) return fail("its setup refused (a function table it needs is missing, or the handshake version)");
  // Checked apart from setup's answer, since setup can report success and still leave the callback
  // unset.
  if (!sdk.handshakeCallback) return fail("its setup gave no handshake callback");

  PIHandshakeData_V0200 hs{answered, ASAtomNull, nullptr, nullptr, nullptr, nullptr};
  try {
    ok = reinterpret_cast<PIHandshakeProcType>(sdk.handshakeCallback)(answered, &hs) != 0;
  } catch (...) {
    ok = false;
  }
  if (!ok) return fail("its handshake refused");

  LoadedPlugin plugin;
  plugin.path = path;
  plugin.module = module;
  plugin.extension = extension;
  plugin.name = hs.extensionName ? hostimpl::ASAtomGetString(hs.extensionName) : "";
  plugin.exportHFTs = reinterpret_cast<PIExportHFTsProcType>(hs.exportHFTsCallback);
  plugin.importReplaceAndRegister =
      reinterpret_cast<PIImportReplaceAndRegisterProcType>(hs.importReplaceAndRegisterCallback);
  plugin.init = reinterpret_cast<PIInitProcType>(hs.initCallback);
  plugin.unload = reinterpret_cast<PIUnloadProcType>(hs.unloadCallback);

  // Export comes before import, so a plug-in's own tables and those of plug-ins loaded earlier
  // have been offered by the time it imports.
  if (!CallGuarded(plugin.exportHFTs, "export-tables callback", path)) return fail("its export callback failed");
  if (!CallGuarded(plugin.importReplaceAndRegister, "import-and-register callback", path))
    return fail("its import-and-register callback failed");
  List().push_back(plugin);
  HostLog("plug-in " + plugin.name + " loaded from " + path);
  return true;
}

bool LoadPluginModule(const std::string& path, std::string* why) {
  // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at its first call.
  // RTLD_LOCAL keeps one module's symbols from satisfying another's.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* err = ::dlerror();
    if (why) *why = std::string("cannot load module: ") + (err ? err : "unknown error");
    HostLog("plug-in " + path + " not loaded: " + (why ? *why : ""));
    return false;
  }
  // A missing entry symbol gives null, which the handshake refuses with its own reason.
  auto main = reinterpret_cast<PlugInMainProcType>(::dlsym(module, PLUGIN_MAIN_SYMBOL));
  if (!HandshakeWithPlugin(main, path, module, why)) {
    ::dlclose(module);
    return false;
  }
  return true;
}

int LoadPluginsFrom(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      // The length test skips a file called just ".api".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".api") == 0) names.push_back(name);
    }
    ::closedir(dir);
  }
  // Directory order is unspecified; sorting makes the load order repeatable. One module's failure
  // does not stop the rest.
  std::sort(names.begin(), names.end());
  int loaded = 0;
  for (const auto& name : names) {
    std::string why;
    if (LoadPluginModule(folder + "/" + name, &why)) ++loaded;
    else
      std::fprintf(stderr, "folinar: plug-in %s not loaded: %s\n", EscapeForTerminal(name).c_str(),
                   EscapeLinesForTerminal(why).c_str());
  }
  return loaded;
}

// A plug-in whose init answers false is logged but stays listed, so its unload callback is still
// called.
void InitPlugins() {
  for (auto& p : List())
    if (!CallGuarded(p.init, "init callback", p.path)) HostLog("init callback of " + p.path + " answered false");
}

void UnloadPlugins() {
  auto& list = List();
  // Last loaded goes first, so a plug-in can still rely on those loaded before it while it
  // unloads.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    CallGuarded(it->unload, "unload callback", it->path);
    // CallGuarded skips a null callback, so this entry's unload cannot be called a second time.
    it->unload = nullptr;
  }
  // The application objects end while the host still answers their calls,
  // so their closing work (the plug-in's log) can still ask it.
  AfxExitModuleApps();
  // Modules stay mapped: a static object of a plug-in may still be
  // destroyed at exit, and its code must be there for that.
  list.clear();
}

const std::vector<LoadedPlugin>& Plugins() { return List(); }

}  // namespace host
