// The handshake and the import of the host tables, against the real host
// core with tables offered at chosen versions.
#include <gtest/gtest.h>

#include <functional>

#include "PluginTestSupport.h"
#include "av/HostApp.h"
#include "common/PIMain.h"

namespace {

// Table offers and the handshake version are state the in-process host keeps between tests. SetUp
// puts both back to normal but does not load the plug-in, so each test sets its own conditions
// before it shakes hands.
class HandshakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetTableOffers();
    host::SetHostHandshakeVersion(HANDSHAKE_V0200);
  }
  void TearDown() override {
    // Leave the plug-in loaded normally for the tests that follow.
    ASSERT_TRUE(LoadPluginInProcess());
  }
};

// The entry answers the smaller of the host's version and 0x20000: 0x30000 becomes 0x20000, while
// 0x10000 is answered as it came. It still succeeds for 0x10000 and hands out PluginSetup;
// refusing that version is left to the setup call.
TEST_F(HandshakeTest, EntryAnswersTheLowerHandshakeVersion) {
  struct Case {
    ASUns32 host, answered;
  } cases[] = {{0x30000, 0x20000}, {0x20000, 0x20000}, {0x10000, 0x10000}};
  for (const Case& c : cases) {
    ASUns32 answered = 0;
    PISetupSDKProcType setup = nullptr;
    EXPECT_TRUE(PlugInMain(c.host, &answered, &setup, nullptr));
    EXPECT_EQ(answered, c.answered) << std::hex << c.host;
    EXPECT_EQ(setup, &PluginSetup);
  }
}

TEST_F(HandshakeTest, SetupRefusesAnyHandshakeButVersionTwo) {
  PISDKData_V0200 data{0x10000, nullptr, host::TableByName("Core"), nullptr};
  EXPECT_FALSE(PluginSetup(0x10000, &data));
  // A refused setup must leave the record as it was, so the host finds no callback to go on with.
  EXPECT_EQ(data.handshakeCallback, nullptr);
  // The record's own version must agree with the one passed.
  PISDKData_V0200 mismatched{0x30000, nullptr, host::TableByName("Core"), nullptr};
  EXPECT_FALSE(PluginSetup(0x20000, &mismatched));
  // A host offering an old handshake loads nothing.
  host::SetHostHandshakeVersion(0x10000);
  std::string why;
  // PlugInMain answers 0x10000 to such a host and PluginSetup then refuses it, which is why the
  // reason names the setup step.
  EXPECT_FALSE(host::HandshakeWithPlugin(&PlugInMain, "test", nullptr, &why));
  EXPECT_NE(why.find("setup"), std::string::npos) << why;
}

TEST_F(HandshakeTest, NormalHostLoadsThePluginAndNamesIt) {
  // Tests before this one may have loaded the plug-in in this process already, so the list is
  // compared with its earlier size, not with one.
  size_t before = host::Plugins().size();
  std::string why;
  ASSERT_TRUE(host::HandshakeWithPlugin(&PlugInMain, "test", nullptr, &why)) << why;
  ASSERT_EQ(host::Plugins().size(), before + 1);
  EXPECT_EQ(host::Plugins().back().name, "CRVT:Folinar");
  EXPECT_EQ(gAcroSupportVersion, 0x80000u);
  EXPECT_EQ(gCoreVersion, host::TableCurrentVersion("Core"));
  EXPECT_EQ(gFormsVersion, 0x10002u);
  EXPECT_NE(gFormsHFT, nullptr);
}

// One table's offer and what the handshake must make of it. An empty offers list means the host
// has no such table; check runs only where loads is true.
struct OfferCase {
  const char* description;
  const char* table;
  std::vector<ASVersion> offers;
  bool unknownVersion;
  bool loads;
  std::function<void()> check;
};

TEST_F(HandshakeTest, TablesOfferedAtChosenVersions) {
  const OfferCase cases[] = {
      {"PDSysFont only at 0x40000 is enough",
       "PDSysFont",
       {0x40000},
       false,
       true,
       [] { EXPECT_EQ(gPDSysFontVersion, 0x40000u); }},
      {"Win only at 0x40005 is too old", "Win", {0x40005}, false, false, [] {}},
      {"a table of unknown version is kept at the first known version below the one wanted",
       "Cos",
       {0x60000},
       true,
       true,
       [] {
         EXPECT_EQ(gCosVersion, 0x50001u);
         EXPECT_EQ(gCosHFT, host::TableByName("Cos"));
       }},
      {"a table found by the walk is kept at the version it was found at",
       "Core",
       {0x50001},
       false,
       true,
       [] { EXPECT_EQ(gCoreVersion, 0x50001u); }},
      {"no Forms table still loads",
       "Forms",
       {},
       false,
       true,
       [] {
         EXPECT_EQ(gFormsHFT, nullptr);
         EXPECT_EQ(gFormsVersion, 0u);
       }},
      {"AcroSupport below the version wanted refuses", "AcroSupport", {0x70000}, false, false, [] {}},
      {"a missing required table refuses", "PDMetadata", {}, false, false, [] {}},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.description);
    // Offers set for one case would stay in force for the next, so every row starts from the
    // normal ones.
    host::ResetTableOffers();
    host::SetTableOffer(c.table, c.offers, c.unknownVersion);
    std::string why;
    EXPECT_EQ(host::HandshakeWithPlugin(&PlugInMain, "test", nullptr, &why), c.loads) << why;
    if (c.loads) c.check();
  }
}

TEST_F(HandshakeTest, RequiredTablesStopAtTheFirstMissingOne) {
  // With "Cos" (row 2) missing, the rows after it are never imported.
  ASSERT_TRUE(LoadPluginInProcess());
  // The load above has filled these. Clearing them by hand means that a table found here
  // afterwards could only come from the second, failing handshake.
  gPDModelHFT = nullptr;
  gPDModelVersion = 0;
  host::ResetTableOffers();
  host::SetTableOffer("Cos", {});
  EXPECT_FALSE(host::HandshakeWithPlugin(&PlugInMain, "test", nullptr, nullptr));
  EXPECT_EQ(gPDModelHFT, nullptr);
}

TEST_F(HandshakeTest, HandshakeCallbackRefusesOtherVersions) {
  ASSERT_TRUE(LoadPluginInProcess());
  PIHandshakeData_V0200 data{};
  // The refused call comes first, on the same record that the accepted one then fills.
  EXPECT_FALSE(PluginHandshake(0x30000, &data));
  EXPECT_TRUE(PluginHandshake(0x20000, &data));
  EXPECT_STREQ(ASAtomGetString(data.extensionName), "CRVT:Folinar");
  EXPECT_NE(data.initCallback, nullptr);
  EXPECT_NE(data.unloadCallback, nullptr);
  EXPECT_NE(data.importReplaceAndRegisterCallback, nullptr);
}

}  // namespace
