// The host program, at its end, destroys the global commands and closes the
// documents still open (a report shown in a window, a merge result left for
// the user). Tests that run the plug-in in this process leave the same
// behind, so it is given back the same way once the tests are done (the
// leak check at exit would find it otherwise).
#include <gtest/gtest.h>

#include "av/Commands.h"
#include "av/HostApp.h"

namespace {

class HostAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    host::DestroyGlobalCommands();
    host::EndAllDocumentsAtExit();
  }
};

[[maybe_unused]] ::testing::Environment* const gHostAtEnd = ::testing::AddGlobalTestEnvironment(new HostAtEnd);

}  // namespace
