// The records of the host's version-2.0 plug-in handshake.
#pragma once
#include "ASTypes.h"

#define HANDSHAKE_V0200 ((ASUns32)0x00020000)

typedef ASBool (*PISetupSDKProcType)(ASUns32 handshakeVersion, void* sdkData);
typedef ASBool (*PIHandshakeProcType)(ASUns32 handshakeVersion, void* handshakeData);
typedef ASBool (*PIExportHFTsProcType)(void);
typedef ASBool (*PIImportReplaceAndRegisterProcType)(void);
typedef ASBool (*PIInitProcType)(void);
typedef ASBool (*PIUnloadProcType)(void);

// Filled by the host before the setup procedure runs; the plug-in fills
// the handshake callback.
struct PISDKData_V0200 {
  ASUns32 handshakeVersion;
  ASExtension extensionID;
  HFT coreHFT;
  ASCallback handshakeCallback;
};

// Filled by the plug-in's handshake callback.
struct PIHandshakeData_V0200 {
  ASUns32 handshakeVersion;
  ASAtom extensionName;
  ASCallback exportHFTsCallback;
  ASCallback importReplaceAndRegisterCallback;
  ASCallback initCallback;
  ASCallback unloadCallback;
};

// The one symbol a plug-in module exports.
typedef ASBool (*PlugInMainProcType)(ASUns32 appHandshakeVersion, ASUns32* handshakeVersion,
                                     PISetupSDKProcType* setupProc, void* windowsData);
#define PLUGIN_MAIN_SYMBOL "PlugInMain"
