// The host program destroys the global commands at its end; a test that
// initialises the plug-in in this process registers them too, so they are
// given back the same way once the tests are done (the leak check at exit
// would find them otherwise).
#include <gtest/gtest.h>

#include "av/Commands.h"

namespace {

class GlobalCommandsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { host::DestroyGlobalCommands(); }
};

[[maybe_unused]] ::testing::Environment* const gGlobalCommandsAtEnd =
    ::testing::AddGlobalTestEnvironment(new GlobalCommandsAtEnd);

}  // namespace
