/*
 * Puts the host back to its default offers and version, then shakes hands.
 */
#include "PluginTestSupport.h"

#include "av/HostApp.h"
#include "frame/PIMain.h"

bool LoadPluginInProcess(std::string* why) {
  host::ResetTableOffers();
  host::SetHostHandshakeVersion(HANDSHAKE_V0200);
  return host::HandshakeWithPlugin(&PlugInMain, "in-process", nullptr, why);
}
