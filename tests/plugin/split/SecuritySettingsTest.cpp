// The security settings record: its permission word, whether it asks for
// security, the password table, and its cabinet form (passwords lose their
// leading blanks, older cabinets without a key read the permissive value).
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "document/SecuritySettings.h"

namespace {

class SecuritySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    cab = ASCabNew();
  }
  void TearDown() override { ASCabDestroy(cab); }
  ASCab cab = nullptr;
};

TEST_F(SecuritySettingsTest, PermissionWordAndWhetherSecurityIsAsked) {
  CSecuritySettings s;
  s.m_allowAll = false;
  // Every permission granted: the word is all ones and no security is asked.
  EXPECT_EQ(s.GetPermissions(), -1);
  EXPECT_FALSE(s.HasSecurity());
  s.m_passwordProtect = true;
  EXPECT_FALSE(s.HasSecurity()) << "no password and no data source";
  s.m_useDataSourceForPermissionsPassword = true;
  EXPECT_TRUE(s.HasSecurity());
  s.m_useDataSourceForPermissionsPassword = false;
  s.m_permPassword = u"owner";
  EXPECT_TRUE(s.HasSecurity());
  s.m_passwordProtect = false;
  EXPECT_FALSE(s.HasSecurity()) << "passwords count only when protection is on";

  struct Case {
    bool CSecuritySettings::*flag;
    unsigned bit;
  } cases[] = {
      {&CSecuritySettings::m_canCopy, 0x10},
      {&CSecuritySettings::m_canEdit, 0x08},
      {&CSecuritySettings::m_canEditNotes, 0x20},
      {&CSecuritySettings::m_canPrint, 0x04},
      {&CSecuritySettings::m_canFillForms, 0x100},
      {&CSecuritySettings::m_canAssemble, 0x400},
      {&CSecuritySettings::m_canCreateTemplates, 0x20000},
      {&CSecuritySettings::m_hiResPrinting, 0x800},
      {&CSecuritySettings::m_canExtractPages, 0x80},
  };
  for (const Case& c : cases) {
    CSecuritySettings one;
    one.m_allowAll = false;
    one.*c.flag = false;
    EXPECT_EQ(static_cast<unsigned>(one.GetPermissions()), 0xFFFFFFFFu & ~c.bit) << std::hex << c.bit;
    EXPECT_TRUE(one.HasSecurity()) << "a withheld permission is security even without passwords";
    one.m_allowAll = true;
    EXPECT_EQ(one.GetPermissions(), -1) << "AllowAll ignores the flags";
  }
  CSecuritySettings none;
  none.m_allowAll = false;
  for (const Case& c : cases) none.*c.flag = false;
  EXPECT_EQ(static_cast<unsigned>(none.GetPermissions()), 0xFFFDF243u);
}

TEST_F(SecuritySettingsTest, PasswordTableIsLookedUpByLowerCaseName) {
  CSecuritySettings s;
  s.m_fileMapping.SetAt("report.pdf", "secret");
  s.m_fileMapping.SetAt("Mixed.pdf", "never");
  CStringW password = u"unchanged";
  EXPECT_TRUE(s.LookupPasswordForFile(u"REPORT.pdf", password));
  EXPECT_EQ(password, CStringW(u"secret"));
  password = u"unchanged";
  EXPECT_FALSE(s.LookupPasswordForFile(u"Mixed.pdf", password)) << "keys holding capitals are never found";
  EXPECT_EQ(password, CStringW(u"unchanged"));
  EXPECT_TRUE(s.LookupPasswordForFile(u"Ÿes.PDF", password) == false);
  s.m_fileMapping.SetAt("ÿes.pdf", "umlaut");
  EXPECT_TRUE(s.LookupPasswordForFile(u"Ÿes.PDF", password)) << "lower-casing goes beyond ASCII";
  EXPECT_EQ(password, CStringW(u"umlaut"));
}

TEST_F(SecuritySettingsTest, CabinetRoundTripDropsLeadingBlanksOfPasswords) {
  CSecuritySettings s;
  s.m_encryptionMethod = 3;
  s.m_passwordProtect = true;
  s.m_password = u"  \topen me ";
  s.m_permPassword = u" owner";
  s.m_useDataSourceForOpenPassword = true;
  s.m_passwordField = u"PwdField";
  s.m_useDataSourceForPermissionsPassword = true;
  s.m_permPasswordField = u"OwnerField";
  s.m_canCopy = s.m_canPrint = s.m_canExtractPages = false;
  s.m_allowAll = false;
  s.m_fileMapping.SetAt("a.pdf", " one");
  s.m_fileMapping.SetAt("b é.pdf", "two");
  s.m_useFileMapping = true;
  s.m_searchRegex = "PW: (\\w+)";
  s.m_searchRegexFormat = "\\1";
  s.m_searchForPassword = true;
  s.m_firstPageToSearch = 2;
  s.m_lastPageToSearch = 5;
  s.m_extractionArea = {10 << 16, 700 << 16, 200 << 16, 650 << 16};
  s.m_extractPasswordFromPage = true;

  CSecuritySettings copy;
  CopySecuritySettings(copy, s);
  EXPECT_EQ(copy.m_password, CStringW(u"open me ")) << "leading blanks go, trailing ones stay";
  EXPECT_EQ(copy.m_permPassword, CStringW(u"owner"));
  CStringA value;
  ASSERT_TRUE(copy.m_fileMapping.Lookup("a.pdf", value));
  EXPECT_EQ(value, CStringA(" one")) << "table values are not trimmed";
  // Everything else comes back as it was.
  s.m_password = u"open me ";
  s.m_permPassword = u"owner";
  EXPECT_EQ(copy.FirstDifferentSetting(s), nullptr);

  // The cabinet keeps the area as a rectangle and the table as a list.
  ASSERT_TRUE(s.SaveToCab(cab));
  ASFixedRect area{};
  ASSERT_TRUE(CabGetRect("ExtractionArea", cab, area));
  EXPECT_EQ(area.right, 200 << 16);
  ASConstCab mapping = ASCabGetCab(cab, "FileMapping");
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(ASCabGetInt(mapping, "NumItems", 0), 4);

  // Only ASCII blanks go: a no-break or ideographic space typed first is
  // part of the password, as it always was.
  s.m_password = u"\u00a0\u3000open";
  CopySecuritySettings(copy, s);
  EXPECT_EQ(copy.m_password, CStringW(u"\u00a0\u3000open"));
}

TEST_F(SecuritySettingsTest, MissingKeysTakeTheReadersDefaults) {
  CSecuritySettings s;
  s.m_canPrint = false;
  s.m_password = u"x";
  s.m_lastPageToSearch = 9;
  s.m_extractionArea = {1 << 16, 2 << 16, 3 << 16, 4 << 16};
  s.m_fileMapping.SetAt("k", "v");
  // An empty cabinet: everything allowed, no passwords, the table emptied;
  // the extraction area is not in the cabinet and stays as it was.
  ASSERT_TRUE(s.LoadFromCab(cab));
  EXPECT_TRUE(s.m_canPrint);
  EXPECT_TRUE(s.m_canExtractPages) << "an older cabinet without the key does not forbid extraction";
  EXPECT_FALSE(s.m_allowAll);
  EXPECT_EQ(s.GetPermissions(), -1);
  EXPECT_FALSE(s.HasSecurity());
  EXPECT_TRUE(s.m_password.IsEmpty());
  EXPECT_EQ(s.m_lastPageToSearch, -1);
  EXPECT_EQ(s.m_fileMapping.GetCount(), 0);
  EXPECT_EQ(s.m_extractionArea.right, 3 << 16);

  // Wrongly typed entries read as missing ones.
  ASCabPutInt(cab, "CanPrint", 0);
  ASCabPutBool(cab, "LastPageToSearch", true);
  ASCabPutInt(cab, "Password", 5);
  ASCabPutInt(cab, "FileMapping", 1);
  ASSERT_TRUE(s.LoadFromCab(cab));
  EXPECT_TRUE(s.m_canPrint);
  EXPECT_EQ(s.m_lastPageToSearch, -1);
  EXPECT_TRUE(s.m_password.IsEmpty());
}

}  // namespace
