#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include "av/Commands.h"
#include "av/HostApp.h"
#include "frame/PIMain.h"

bool LoadPluginInProcess(std::string* why) {
  host::ResetTableOffers();
  host::SetHostHandshakeVersion(HANDSHAKE_V0200);
  return host::HandshakeWithPlugin(&PlugInMain, "in-process", nullptr, why);
}

namespace {

// The host program destroys the global commands at its end; a test that
// initialises the plug-in in this process registers them too, so they are
// given back the same way once the tests are done.
class GlobalCommandsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { host::DestroyGlobalCommands(); }
};

[[maybe_unused]] ::testing::Environment* const gGlobalCommandsAtEnd =
    ::testing::AddGlobalTestEnvironment(new GlobalCommandsAtEnd);

}  // namespace
