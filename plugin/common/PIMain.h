// The plug-in's entry, its handshake with the host and the import of the
// host function tables.
#pragma once
#include <cstdint>
#include <type_traits>

#include "HostAPI.h"
#include "PIHandshake.h"
#include "base/CString.h"

// The plug-in's identity with the host.
extern ASExtension gExtensionID;

// The same identity as the owner the host records for page content the
// plug-in acquires.
inline ASExtensionID SelfId() { return static_cast<ASExtensionID>(reinterpret_cast<uintptr_t>(gExtensionID)); }

// The handshake version this plug-in speaks.
constexpr ASUns32 kPluginHandshakeVersion = HANDSHAKE_V0200;

extern "C" ASBool PlugInMain(ASUns32 appHandshakeVersion, ASUns32* handshakeVersion, PISetupSDKProcType* setupProc,
                             void* windowsData);

ASBool PluginSetup(ASUns32 handshakeVersion, void* setupData);
ASBool PluginHandshake(ASUns32 handshakeVersion, void* handshakeData);
ASBool ImportHostFunctionTable(const char* name, ASVersion wantedVersion, ASVersion* version, HFT* table);
ASBool PluginImportAndRegister(void);

// Completed by the application object and the menus.
ASBool PluginInit(void);
ASBool PluginUnload(void);
void OnAppDidInitialize(void* clientData);

// The host's text for an error code (at most 255 bytes).
CStringW HostErrorText(ASErrorCode code);
// The name a host atom stands for, as wide text; empty for ASAtomNull. Atom
// names are the host's narrow UTF-8 text: this is where they turn wide.
CStringW AtomText(ASAtom atom);
// The text of the current host exception, at most 255 characters.
void GetHostExceptionText(CStringW& text);
// The same in the host's own narrow text, for the callers that keep it so.
void GetHostExceptionText(CStringA& text);
// Shows the current host exception in a host alert when it is meant to be
// seen (error codes from 0x10000000 up).
void ReportHostException();
// Tells the host that the menu item or button running now failed (after the
// alert that says how), so an unattended run does not end as a success.
void MarkOperationFailed();
// Shows the alert and marks the running item failed.
void ReportOperationFailed(const CStringW& text);
// Narrow text would be converted unseen on its way in: it is refused.
template <class Narrow>
requires std::is_convertible_v<const Narrow&, const char*> || std::is_same_v<Narrow, CStringA>
void ReportOperationFailed(const Narrow&) = delete;
// The command mode's status for the program, kept so that a failure noticed
// after the run (settings written as the plug-in unloads) can make it worse
// in the command mode's own terms; -1 while none was set.
void SetCommandModeExitStatus(ASInt32 status);
ASInt32 CommandModeExitStatus();

// The restore procedure pushed with every exception frame.
void RestoreExceptionFrame(void* frame, ASErrorCode error);
