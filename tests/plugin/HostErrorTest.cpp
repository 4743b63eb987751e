// Host errors inside the plug-in's exception frames, and their texts.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "av/HostApp.h"
#include "common/PIMain.h"

namespace {

// Alerts pile up in the host for the whole process, so they are cleared before each test; the last
// test counts them.
class HostErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    host::ClearAlertsShown();
  }
};

TEST_F(HostErrorTest, HandlerRunsAfterTheFrameIsClosedAndSeesTheCode) {
  int depthBefore = host::ExceptionFrameDepth();
  // No real depth is negative, so -1 left here would show that the handler never ran.
  int depthInHandler = -1;
  ASErrorCode seen = 0;
  bool afterRaise = false;
  DURING
    EXPECT_EQ(host::ExceptionFrameDepth(), depthBefore + 1);
    ASRaise(fileErrNotFound);
    // ASRaise leaves for the handler and does not come back, so this assignment must not be
    // reached.
    afterRaise = true;
    HANDLER
    depthInHandler = host::ExceptionFrameDepth();
    seen = ERRORCODE;
  END_HANDLER
  EXPECT_FALSE(afterRaise);
  EXPECT_EQ(depthInHandler, depthBefore);
  EXPECT_EQ(seen, fileErrNotFound);
  EXPECT_EQ(host::ExceptionFrameDepth(), depthBefore);
}

TEST_F(HostErrorTest, NormalPathAndEarlyReturnCloseTheFrame) {
  int depthBefore = host::ExceptionFrameDepth();
  // E_RETURN closes the frame before it returns; a plain return inside DURING would leave the
  // frame on the host's stack and the depth one too high.
  auto earlyReturn = []() -> int {
    DURING
      E_RETURN(7);
      HANDLER
    END_HANDLER
    return 0;
  };
  EXPECT_EQ(earlyReturn(), 7);
  EXPECT_EQ(host::ExceptionFrameDepth(), depthBefore);
  DURING
    HANDLER
    ADD_FAILURE() << "no error was raised";
  END_HANDLER
  EXPECT_EQ(host::ExceptionFrameDepth(), depthBefore);
}

TEST_F(HostErrorTest, NestedFramesHandleInnermostFirstAndReraiseOutward) {
  ASErrorCode inner = 0, outer = 0;
  DURING
    DURING
      ASRaise(pdErrBadFile);
      HANDLER
      inner = ERRORCODE;
      // The inner frame is closed by the time its handler runs, so raising the code again reaches
      // the outer handler with the same value.
      RERAISE();
    END_HANDLER
    HANDLER
    outer = ERRORCODE;
  END_HANDLER
  EXPECT_EQ(inner, pdErrBadFile);
  EXPECT_EQ(outer, pdErrBadFile);
}

TEST_F(HostErrorTest, ExceptionTextIsTheHostsErrorString) {
  CStringA text;
  DURING
    ASRaise(fileErrNotFound);
    HANDLER
    GetHostExceptionText(text);
  END_HANDLER
  EXPECT_STREQ(text.GetString(), "The file could not be found.");

  // A registered text longer than 255 characters is cut to 255.
  std::string longText(400, 'x');
  ASErrorCode code = ASRegisterErrorString(ErrAlways, longText.c_str());
  DURING
    ASRaise(code);
    HANDLER
    GetHostExceptionText(text);
  END_HANDLER
  EXPECT_EQ(text.GetLength(), 255);
}

TEST_F(HostErrorTest, OnlyVisibleErrorsAreReportedInAnAlert) {
  ASErrorCode silent = ASRegisterErrorString(ErrSilent, "quiet");
  ASErrorCode loud = ASRegisterErrorString(ErrAlways, "Processing has been canceled by user.");
  // The severity sits in the top four bits: codes below 0x10000000 are silent ones, the rest are
  // meant to be shown.
  ASSERT_LT(static_cast<ASUns32>(silent), 0x10000000u);
  ASSERT_GE(static_cast<ASUns32>(loud), 0x10000000u);
  DURING
    ASRaise(silent);
    HANDLER
    ReportHostException();
  END_HANDLER
  EXPECT_TRUE(host::AlertsShown().empty());
  DURING
    ASRaise(loud);
    HANDLER
    ReportHostException();
  END_HANDLER
  ASSERT_EQ(host::AlertsShown().size(), 1u);
  // One alert after two reports shows that the silent error added none.
  EXPECT_EQ(host::AlertsShown()[0], "Processing has been canceled by user.");
}

}  // namespace
