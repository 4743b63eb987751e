// The plug-in's entry, handshake and import of the host function tables.
#include "common/PIMain.h"

#include <cstring>

#include "common/SystemUtils.h"

// One table pointer and one version per host table.
#define FOLINAR_DEFINE_TABLE(name) \
  HFT g##name##HFT = nullptr;      \
  ASVersion g##name##Version = 0;
// Each table pointer starts null and each version 0, the same pair ImportHostFunctionTable leaves
// behind when it finds nothing.
FOLINAR_HFT_TABLES(FOLINAR_DEFINE_TABLE)
#undef FOLINAR_DEFINE_TABLE

ASExtension gExtensionID = nullptr;

namespace {

// The version and table members point at the globals defined above, so the loop in PluginSetup
// fills those globals directly. A failed row ends the setup unless optional is set.
struct ImportRow {
  const char* name;
  ASVersion wanted;
  ASVersion* version;
  HFT* table;
  bool optional;
};

// Imported in this order; every row is required.
const ImportRow kImportList[] = {
    {"Core", 0x50000, &gCoreVersion, &gCoreHFT, false},
    {"Cos", 0x60000, &gCosVersion, &gCosHFT, false},
    {"PDModel", 0x60000, &gPDModelVersion, &gPDModelHFT, false},
    {"PDFEditWrite", 0x60000, &gPDFEditWriteVersion, &gPDFEditWriteHFT, false},
    {"PDFEditRead", 0x60000, &gPDFEditReadVersion, &gPDFEditReadHFT, false},
    {"PDSysFont", 0x40000, &gPDSysFontVersion, &gPDSysFontHFT, false},
    {"PagePDEContent", 0x60000, &gPagePDEContentVersion, &gPagePDEContentHFT, false},
    {"AcroView", 0x60000, &gAcroViewVersion, &gAcroViewHFT, false},
    {"PDSWrite", 0x60000, &gPDSWriteVersion, &gPDSWriteHFT, false},
    {"PDSRead", 0x60000, &gPDSReadVersion, &gPDSReadHFT, false},
    {"Win", 0x50000, &gWinVersion, &gWinHFT, false},
    {"ASExtra", 0x60000, &gASExtraVersion, &gASExtraHFT, false},
    {"PDMetadata", 0x60000, &gPDMetadataVersion, &gPDMetadataHFT, false},
};

// Versions a table may be asked for when the host cannot say which it has,
// highest first.
const ASVersion kKnownVersions[] = {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002, 0x20001};

// Serves as the export callback in PluginHandshake: it reports success without offering the host a
// table.
ASBool ExportNothing(void) { return true; }

}  // namespace

// Answers with the lower of the two handshake versions. PluginSetup accepts HANDSHAKE_V0200 alone,
// so a host with an older version gets its own number back here and is refused there.
extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(ASUns32 appHandshakeVersion,
                                                                    ASUns32* handshakeVersion,
                                                                    PISetupSDKProcType* setupProc, void*) {
  *handshakeVersion = appHandshakeVersion < kPluginHandshakeVersion ? appHandshakeVersion : kPluginHandshakeVersion;
  *setupProc = PluginSetup;
  return true;
}

// Tries two ways in turn. With AcroSupport at 0x60000 or later it asks once for the wanted version
// and lets the table tell its own; otherwise, or if that gives no version, it tries the known
// versions from the highest down to the wanted one. On failure with no table found, both outputs
// are cleared.
ASBool ImportHostFunctionTable(const char* name, ASVersion wantedVersion, ASVersion* version, HFT* table) {
  ASAtom atom = ASAtomFromString(name);
  HFT unknownVersionTable = nullptr;
  if (gAcroSupportVersion >= 0x60000) {
    HFT hft = ASExtensionMgrGetHFT(atom, wantedVersion);
    if (hft) {
      ASVersion v = HFTGetVersion(hft);
      if (v != HFT_ERROR_NO_VERSION) {
        *table = hft;
        *version = v;
        return v != 0;
      }
      // Kept as a last resort: the table exists but cannot tell its version, so the known versions
      // are tried first.
      unknownVersionTable = hft;
    }
  }
  ASVersion stoppedAt = 0;
  // For a wanted 0x50000 this asks for 0x50001 and 0x50000, then stops at 0x40005. For 0x60000 it
  // stops at 0x50001 without asking at all. For 0x10002 all the entries are asked for and
  // stoppedAt stays 0.
  for (ASVersion known : kKnownVersions) {
    if (known < wantedVersion) {
      stoppedAt = known;
      break;
    }
    if (HFT hft = ASExtensionMgrGetHFT(atom, known)) {
      *table = hft;
      *version = known;
      return true;
    }
  }
  // The table is recorded under the version where the loop stopped, for example 0x50001 when
  // 0x60000 was wanted. If stoppedAt is 0 the table is still stored, but the result is false.
  if (unknownVersionTable) {
    *table = unknownVersionTable;
    *version = stoppedAt;
    return stoppedAt != 0;
  }
  *table = nullptr;
  *version = 0;
  return false;
}

ASBool PluginSetup(ASUns32 handshakeVersion, void* setupData) {
  auto* data = static_cast<PISDKData_V0200*>(setupData);
  if (handshakeVersion != HANDSHAKE_V0200 || !data || data->handshakeVersion != handshakeVersion) return false;

  // Set before anything else because the callbacks made here and in the later steps are created
  // under this identity.
  gExtensionID = data->extensionID;
  // The core table handed over by the host serves until the Core row of kImportList replaces both
  // values.
  gCoreHFT = data->coreHFT;
  gCoreVersion = 0x20000;

  // AcroSupport says which way the other tables are asked for, so it is
  // looked at first at the lowest version that can tell its own version.
  ASAtom acroSupport = ASAtomFromString("AcroSupport");
  if (HFT hft = ASExtensionMgrGetHFT(acroSupport, 0x60000)) {
    gAcroSupportHFT = hft;
    gAcroSupportVersion = 0x60000;
    gAcroSupportVersion = HFTGetVersion(hft);
  }
  // This call reads gAcroSupportVersion before it overwrites it. Below 0x60000 the direct request
  // is skipped, and as no known version reaches 0x80000, the setup ends here.
  if (!ImportHostFunctionTable("AcroSupport", 0x80000, &gAcroSupportVersion, &gAcroSupportHFT)) return false;

  for (const ImportRow& row : kImportList)
    if (!ImportHostFunctionTable(row.name, row.wanted, row.version, row.table) && !row.optional) return false;

  // Reached only after the required imports succeeded, so a failed setup leaves the host without a
  // handshake callback from here.
  data->handshakeCallback = ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(PluginHandshake));
  return true;
}

// Hands the host the callbacks for the remaining stages: exports, import and registration,
// initialisation, and unloading.
ASBool PluginHandshake(ASUns32 handshakeVersion, void* handshakeData) {
  if (handshakeVersion != HANDSHAKE_V0200 || !handshakeData) return false;
  auto* data = static_cast<PIHandshakeData_V0200*>(handshakeData);
  data->extensionName = ASAtomFromString("CRVT:Folinar");
  data->exportHFTsCallback = ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(ExportNothing));
  data->importReplaceAndRegisterCallback =
      ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(PluginImportAndRegister));
  data->initCallback = ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(PluginInit));
  data->unloadCallback = ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(PluginUnload));
  return true;
}

// Registers OnAppDidInitialize for the host's notification that it has finished initialising. The
// result is true even when Forms is not available, so later code has to check gFormsHFT or
// gFormsVersion.
ASBool PluginImportAndRegister(void) {
  AVAppRegisterNotification(AVAppDidInitializeNSEL, gExtensionID,
                            ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(OnAppDidInitialize)), nullptr);
  // Forms is optional: whatever the host answers is kept.
  ImportHostFunctionTable("Forms", 0x10002, &gFormsVersion, &gFormsHFT);
  return true;
}

// Only stores the error code in the frame and returns; it makes no jump of its own.
void RestoreExceptionFrame(void* frame, ASErrorCode error) {
  if (frame) static_cast<ASExceptionFrame*>(frame)->error_ = error;
}

void ASFramePush(void* frame) { ASPushExceptionFrame(frame, RestoreExceptionFrame); }

// The frame argument is ignored and the host is given no frame to pop, so frames must be popped in
// the reverse order of their pushes.
void ASFramePop(void*) { ASPopExceptionFrame(); }

namespace {

// The host's error text, in the host's own narrow text.
CStringA HostErrorString(ASErrorCode code) {
  // Zeroed first, so the text is empty if the host writes nothing; the last byte is set to 0 again
  // below to bound the text at 255 bytes.
  char buffer[256] = {};
  ASGetErrorString(code, buffer, sizeof buffer);
  buffer[255] = 0;
  return CStringA(buffer);
}

}  // namespace

CStringW HostErrorText(ASErrorCode code) { return ToWide(HostErrorString(code)); }

CStringW AtomText(ASAtom atom) { return atom == ASAtomNull ? CStringW() : ToWide(CStringA(ASAtomGetString(atom))); }

void GetHostExceptionText(CStringW& text) { text = HostErrorText(ASGetExceptionErrorCode()); }

void GetHostExceptionText(CStringA& text) { text = HostErrorString(ASGetExceptionErrorCode()); }

void ReportHostException() {
  // Shown or not, the error failed what was running.
  MarkOperationFailed();
  ASErrorCode code = ASGetExceptionErrorCode();
  // Compared unsigned, so a code with the top bit set, such as 0x80000001, counts as high and is
  // shown, while 0x0FFFFFFF stays silent.
  if (static_cast<ASUns32>(code) < 0x10000000u) return;
  AVAlertNote(HostErrorString(code));
}

// The host program's status for a menu item or button that ran and failed.
constexpr ASInt32 kOperationFailedStatus = 6;

void MarkOperationFailed() { AVAppSetExitStatus(kOperationFailedStatus); }

void ReportOperationFailed(const CStringW& text) {
  AlertNote(text);
  MarkOperationFailed();
}

namespace {
ASInt32 g_commandModeStatus = -1;
}  // namespace

// Remembers the status as well as passing it on. MarkOperationFailed goes straight to the host and
// leaves the remembered value as it was.
void SetCommandModeExitStatus(ASInt32 status) {
  g_commandModeStatus = status;
  AVAppSetExitStatus(status);
}

ASInt32 CommandModeExitStatus() { return g_commandModeStatus; }
