// Password security, actions and destinations, their text form, link
// borders and fit changes, on a hand-written PDF; outputs are read back with
// qpdf and poppler.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/LinkAnnot.h"
#include "document/PasswordSecurity.h"
#include "document/SecuritySettings.h"
#include "document/TextConversion.h"
#include "frame/AnsiEntryPoints.h"

using nlohmann::json;
using testsupport::ReadFile;

using testsupport::TempDir;

namespace {

// Each test starts from a freshly generated PDF that the fixture opens through the plugin, changes
// the document or builds actions in memory, and checks the result in two ways. Return values and
// text forms are checked at once. What really lands in a file is checked by saving under a new
// name and reading that copy with qpdf or pdfinfo. An action reaches the saved copy by hanging on
// a link annotation, so tests that inspect the file link their actions before saving. The input's
// bytes are kept from before the opening and compared after the closing, so a test must never save
// over the fixture. U marks a destination coordinate or zoom as unspecified.
constexpr ASFixed U = PDViewDestNULL;
// Fixed-point numbers carry 16 fraction bits, so 1.5 becomes 98304. The cast cuts towards zero,
// which loses nothing for the whole and half values passed in this file.
ASFixed Fx(double v) { return static_cast<ASFixed>(v * 65536.0); }
ASAtom A(const char* s) { return ASAtomFromString(s); }
CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }

class ActionsTest : public ::testing::Test {
 protected:
  // The plugin has to be loaded before anything else, since even making an atom calls into the
  // host. The bytes are read before the document is opened, so that a change made by opening it
  // would be noticed too.
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    fixture = dir / "fixture.pdf";
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/plugin/document/make_fixture.py", fixture});
    ASSERT_EQ(r.status, 0) << r.err;
    original = ReadFile(fixture);
    ASSERT_TRUE(doc.Open(W(fixture)));
    // Borrowed from doc, which stays the owner: the handle is good only until TearDown closes the
    // document.
    pd = doc.GetPDDoc();
  }
  void TearDown() override {
    // Closing comes first so that the comparison also covers whatever closing might write.
    // googletest runs TearDown even after a fatal failure in SetUp or in the test body.
    doc.Close();
    EXPECT_EQ(ReadFile(fixture), original) << "the input file changed";
  }
  // The path is returned even when saving fails, because the check is not fatal; the tools that
  // read the file then report failures of their own. Saving also gives the open document a new
  // name, which the password mapping test depends on.
  std::string Save(const std::string& name) {
    std::string out = dir / name;
    EXPECT_TRUE(doc.SaveAs(W(out))) << name;
    return out;
  }
  // The indirect objects of a file as qpdf's JSON shows them.
  json Objects(const std::string& path, const std::string& password = "") {
    std::vector<std::string> argv{"qpdf", "--json"};
    // An empty password means no option at all, so qpdf is then run as for a plain file.
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(path);
    auto r = testsupport::Run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    // The "qpdf" entry is an array of two: the header data first, then a map from object keys to
    // objects. Ordinary objects have their content under "value", while streams use "stream"
    // instead. Text strings come back with a "u:" prefix and names with their slash.
    return json::parse(r.out)["qpdf"][1];
  }
  // A link annotation on page 0 holding the action, so it is written out.
  PDAnnot AddLink(PDAction action) {
    CosDoc cos = PDDocGetCosDoc(pd);
    // The dictionary is made indirect, as it has to be an object of its own that the page's
    // annotation array can refer to. Its name, string and array entries are direct.
    CosObj link = CosNewDict(cos, true, 4);
    CosDictPut(link, A("Type"), CosNewName(cos, false, A("Annot")));
    CosDictPut(link, A("Subtype"), CosNewName(cos, false, A("Link")));
    CosObj rect = CosNewArray(cos, false, 4);
    // The first two entries are 10 and the last two 50, which gives the rectangle [10 10 50 50].
    for (int i = 0; i < 4; ++i) CosArrayPut(rect, i, CosNewInteger(cos, false, i < 2 ? 10 : 50));
    CosDictPut(link, A("Rect"), rect);
    PDPage page = PDDocAcquirePage(pd, 0);
    PDPageAddAnnot(page, PDAnnotAddAfterLast, link);
    PDPageRelease(page);
    // A null object may be passed for a link without an action; the border test does so.
    if (PDActionIsValid(action)) PDLinkAnnotSetAction(link, action);
    return link;
  }
  CAcrobatAction Wrap(PDAction action) {
    CAcrobatAction a;
    // The wrapper is filled by hand, bypassing the Create methods, so that actions built entry by
    // entry, odd ones included, can be put through the same queries.
    a.m_action = action;
    a.m_doc = pd;
    return a;
  }
  CStringW Text(CAcrobatAction& a, bool explicitDest = false) {
    CStringW t;
    // Success is expected here, so this helper suits only actions that have a text form. Tests of
    // refused actions call GetActionTextW directly. The tab is the separator between the parts of
    // the text.
    EXPECT_TRUE(GetActionTextW(a, t, false, explicitDest, u'\t'));
    return t;
  }
  TempDir dir;
  std::string fixture, original;
  CAcrobatDoc doc;
  PDDoc pd = nullptr;
};

// ---- password security ----

struct MethodCase {
  // Goes into m_encryptionMethod. Method 0 is expected to give the same result as 2, namely
  // revision 4 with AESv2.
  int method;
  const char* revision;  // qpdf's "R = "
  const char* streams;   // qpdf's stream encryption method
};

TEST_F(ActionsTest, EncryptedOutputsOpenOnlyWithTheirPasswordsAndShowMethodAndPermissions) {
  // Revision 3 has no crypt filters, so qpdf names no stream method.
  const MethodCase cases[] = {
      {1, "R = 3", nullptr}, {2, "R = 4", "AESv2"}, {3, "R = 6", "AESv3"}, {0, "R = 4", "AESv2"}};
  // The same open document goes through all four methods, so each round also shows that new
  // settings replace those of the round before. The method number in the output name keeps the
  // files apart.
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.method);
    CSecuritySettings s;
    s.SetDefaults();
    s.m_encryptionMethod = c.method;
    s.m_passwordProtect = true;
    // The surrounding blanks are there to be trimmed: the checks below open the file with "open
    // me", without them.
    s.m_password = u"  open me ";
    s.m_permPassword = u"owner";
    // The single permissions count only while this is false. Printing and copying are then
    // switched off and the rest keep their defaults, which is why annotations and forms must still
    // be reported as allowed.
    s.m_allowAll = false;
    s.m_canPrint = false;
    s.m_canCopy = false;
    s.m_canExtractPages = false;  // no PDF bit: has no effect on /P
    ASSERT_TRUE(ApplyPasswordSecurity(doc, s));
    std::string out = Save("enc" + std::to_string(c.method) + ".pdf");

    auto shown = testsupport::Run({"qpdf", "--show-encryption", "--password=open me", out});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(c.revision), std::string::npos) << shown.out;
    // For method 1 the line must be absent, not merely different, so the null case checks that
    // nothing is found.
    if (c.streams)
      EXPECT_NE(shown.out.find("stream encryption method: " + std::string(c.streams)), std::string::npos) << shown.out;
    else EXPECT_EQ(shown.out.find("stream encryption method"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("print low resolution: not allowed"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("extract for any purpose: not allowed"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("modify annotations: allowed"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("modify forms: allowed"), std::string::npos) << shown.out;

    EXPECT_EQ(testsupport::Run({"pdfinfo", "-upw", "open me", out}).status, 0);
    EXPECT_EQ(testsupport::Run({"pdfinfo", "-opw", "owner", out}).status, 0);
    // The refusals matter as much as the successes: without them a file that was never encrypted
    // could pass the password checks of pdfinfo.
    EXPECT_NE(testsupport::Run({"pdfinfo", out}).status, 0) << "opened without a password";
    EXPECT_NE(testsupport::Run({"pdfinfo", "-upw", "wrong", out}).status, 0);
    // Opening with the owner password would succeed even if both passwords had been given the same
    // role, so qpdf's own statement of the role is checked.
    auto owner = testsupport::Run({"qpdf", "--show-encryption", "--password=owner", out});
    EXPECT_NE(owner.out.find("Supplied password is owner password"), std::string::npos) << owner.out;
  }
}

// The host opens an encrypted output only through an authorisation
// procedure that supplies the password.
ASBool AuthorizeWithOpenPassword(PDDoc d) { return PDDocAuthorize(d, pdPermOpen, const_cast<char*>("open me")) != 0; }
// The procedure answers with whether any permission was granted, so a wrong password yields false
// and the host gives up opening. The cast is needed because the host's call takes a pointer to
// non-const data.
ASBool AuthorizeWrongly(PDDoc d) { return PDDocAuthorize(d, pdPermOpen, const_cast<char*>("nope")) != 0; }

TEST_F(ActionsTest, HostOpensAnEncryptedDocumentOnlyWithTheRightPassword) {
  CSecuritySettings s;
  s.m_encryptionMethod = 3;
  s.m_passwordProtect = true;
  s.m_password = u"open me";
  s.m_permPassword = u"owner";
  s.m_allowAll = false;
  s.m_canPrint = false;
  ASSERT_TRUE(ApplyPasswordSecurity(doc, s));
  std::string out = Save("locked.pdf");
  // One path object serves all three openings, and is therefore released only after the last of
  // them.
  ASPathName path = ASFileSysCreatePathName(nullptr, A("Cstring"), out.c_str(), nullptr);
  // Having no procedure at all and having one that supplies the wrong password must end in the
  // same error.
  for (PDAuthProc refused : {static_cast<PDAuthProc>(nullptr), &AuthorizeWrongly}) {
    int code = 0;
    // The host reports a failed opening by raising, not by returning null. Should the opening
    // succeed against expectation, the document is closed again and code stays 0, so the check
    // after the handler fails.
    DURING
      PDDocClose(PDDocOpen(path, nullptr, refused, true));
      HANDLER
      code = ERRORCODE;
    END_HANDLER
    EXPECT_EQ(code, pdErrNeedPassword);
  }
  PDDoc opened = PDDocOpen(path, nullptr, &AuthorizeWithOpenPassword, true);
  ASFileSysReleasePath(nullptr, path);
  EXPECT_EQ(PDDocGetNumPages(opened), 3);
  // Opened with the user password, the document has exactly the restriction set above: printing is
  // refused, while copying stays allowed.
  PDPerms perms = PDDocGetPermissions(opened);
  EXPECT_FALSE(perms & pdPermPrint);
  EXPECT_TRUE(perms & pdPermCopy);
  EXPECT_NE(PDDocPermRequest(opened, PDPermReqObjDoc, PDPermReqOprPrintLow, nullptr), PDPermReqGranted);
  // Authorising again with the owner password lifts the restrictions on the document that is
  // already open. The same print request is made before and after this line to show the change.
  EXPECT_EQ(PDDocAuthorize(opened, pdPermAll, const_cast<char*>("owner")), pdPermAll);
  EXPECT_EQ(PDDocPermRequest(opened, PDPermReqObjDoc, PDPermReqOprPrintLow, nullptr), PDPermReqGranted);
  PDDocClose(opened);
}

TEST_F(ActionsTest, SecurityThatCannotBeEnforcedIsRefusedAndNothingIsApplied) {
  CSecuritySettings none;
  none.SetDefaults();
  none.m_passwordProtect = true;  // but no passwords, everything allowed
  // With no password and no restriction there is nothing to enforce, so this counts as success and
  // leaves the document unencrypted.
  EXPECT_TRUE(ApplyPasswordSecurity(doc, none));

  CSecuritySettings restrictOnly;
  restrictOnly.m_passwordProtect = true;
  // Blanks alone count as no password once trimmed. The print restriction would then have no owner
  // password behind it, and the whole request is refused.
  restrictOnly.m_permPassword = u"   ";
  restrictOnly.m_allowAll = false;
  restrictOnly.m_canPrint = false;
  EXPECT_FALSE(ApplyPasswordSecurity(doc, restrictOnly));
  // A refusal must also leave a message in the document's log, as the return value alone does not
  // tell the reason.
  ASSERT_GT(doc.GetMessageLog().GetSize(), 0);
  // Saving after both calls shows that neither left encryption pending on the document.
  std::string out = Save("plain.pdf");
  auto shown = testsupport::Run({"qpdf", "--show-encryption", out});
  EXPECT_NE(shown.out.find("File is not encrypted"), std::string::npos) << shown.out;
}

TEST_F(ActionsTest, MappedAndOverlongPasswords) {
  CSecuritySettings s;
  s.m_encryptionMethod = 2;
  s.m_passwordProtect = true;
  // The length is above the limit on purpose: 300 typed characters are cut to 255. In the first
  // half of the test the mapped password takes the place of this one.
  s.m_password = CStringW(std::u16string(300, u'x'));
  s.m_permPassword = u"owner";
  s.m_useFileMapping = true;
  s.m_fileMapping.SetAt("other.pdf", "elsewhere");
  // The output's name (the document's own file name) is in the mapping.
  s.m_fileMapping.SetAt("fixture.pdf", "mapped");
  ASSERT_TRUE(ApplyPasswordSecurity(doc, s));
  std::string out = Save("mapped.pdf");
  EXPECT_EQ(testsupport::Run({"pdfinfo", "-upw", "mapped", out}).status, 0);
  EXPECT_EQ(testsupport::Run({"pdfinfo", "-opw", "owner", out}).status, 0);
  // Even the correctly cut form of the typed password must fail here, which shows that the mapping
  // replaces it and does not merely add a second password.
  EXPECT_NE(testsupport::Run({"pdfinfo", "-upw", std::string(255, 'x'), out}).status, 0);

  // Saved as "mapped.pdf", which the mapping does not know: the typed
  // password, cut to 255 characters, applies.
  s.m_encryptionMethod = 3;
  // The mapping is still switched on, but the first save renamed the document, so the lookup now
  // finds no entry and falls back to the typed password.
  ASSERT_TRUE(ApplyPasswordSecurity(doc, s));
  out = Save("long.pdf");
  // Revision 6 uses the first 127 bytes of a password; qpdf cuts what it is
  // given the same way (poppler refuses long revision-6 user passwords of
  // any producer, so it is not asked here).
  for (size_t n : {255u, 127u}) {
    // Both lengths must match the user password, because 255 and 127 letters share the same first
    // 127 bytes.
    auto shown = testsupport::Run({"qpdf", "--show-encryption", "--password=" + std::string(n, 'x'), out});
    EXPECT_NE(shown.out.find("Supplied password is user password"), std::string::npos) << n << shown.out << shown.err;
  }
  EXPECT_NE(testsupport::Run({"pdfinfo", "-upw", "mapped", out}).status, 0);
}

// ---- actions ----

TEST_F(ActionsTest, TypeNumbersAndAtoms) {
  // Number to atom and atom to number are not exact inverses: 0 and 13 both give "GoTo" here,
  // whereas the loop below gets 1 for "GoTo" and 13 for "ResetForm".
  EXPECT_STREQ(ASAtomGetString(GetActionTypeAtom(13)), "GoTo");
  EXPECT_STREQ(ASAtomGetString(GetActionTypeAtom(0)), "GoTo");
  EXPECT_STREQ(ASAtomGetString(GetActionTypeAtom(12)), "GoToE");
  const char* names[] = {"GoTo", "GoToR",      "Launch",     "Thread", "Sound", "Movie",    "URI",
                         "Hide", "ImportData", "JavaScript", "Named",  "GoToE", "ResetForm"};
  // The position in the list fixes the expected number, so "GoTo" is 1 and "GoToE" is 12.
  // Reordering the names breaks the test.
  for (int i = 0; i < 13; ++i) {
    CAcrobatAction a = Wrap(PDActionNew(pd, A(names[i])));
    EXPECT_EQ(GetActionType(a), i + 1) << names[i];
  }
  CAcrobatAction other = Wrap(PDActionNew(pd, A("SubmitForm")));
  // A kind outside the list is number 0 and has no text form; the call fails and leaves the text
  // empty.
  EXPECT_EQ(GetActionType(other), 0);
  CStringW t;
  EXPECT_FALSE(GetActionTextW(other, t, false, false, u'\t'));
  EXPECT_TRUE(t.IsEmpty());
}

// Every kind of action: created, written in its text form, saved and seen
// by qpdf with the entries the text was made from.
TEST_F(ActionsTest, EveryActionRoundTripsThroughTextFormAndFile) {
  CosDoc cos = PDDocGetCosDoc(pd);
  struct Made {
    const char* subtype;
    PDAction action;
    const char16_t* text;
  };
  std::vector<Made> made;

  CAcrobatAction goTo;
  // The rectangle's fields are left, top, right, bottom, whereas the text form gives left, right,
  // top, bottom and then the zoom. Hence 10, 400, 300, 20 reads 10, 300, 400, 20. The page index
  // counts from 0 and its text from 1, so page 2 is written as 3.
  ASFixedRect r{Fx(10), Fx(400), Fx(300), Fx(20)};
  ASSERT_TRUE(goTo.CreateGoTo(pd, 2, A("FitR"), r, 0));
  made.push_back({"GoTo", goTo.m_action, u"3\t{FitR;10.000000;300.000000;400.000000;20.000000;0.000000}"});

  CAcrobatAction named;
  // The name is written as it stands after an "@", without being looked up.
  ASSERT_TRUE(named.CreateGoToNamed(pd, u"Chap1"));
  made.push_back({"GoTo", named.m_action, u"@Chap1"});

  CAcrobatAction remote;
  ASSERT_TRUE(remote.CreateGoToRNamed(W(dir / "a.pdf"), pd, u"Intro"));
  ASSERT_TRUE(remote.SetNewWindow(1));
  CStringW remoteText = CStringW(u"@Intro\tfile://") + W(dir / "a.pdf") + u"\tNewWindowYes";
  // Only the pointer is stored, so remoteText has to stay alive and unchanged until the loop over
  // the made actions has run.
  made.push_back({"GoToR", remote.m_action, remoteText.GetString()});

  // Builds an action with at most one entry besides its type. Without a key the value is ignored,
  // and the text is then expected to be the bare prefix.
  auto simple = [&](const char* subtype, const char* key, CosObj value, const char16_t* text) {
    PDAction a = PDActionNew(pd, A(subtype));
    if (key) CosDictPut(PDActionGetCosObj(a), A(key), value);
    made.push_back({subtype, a, text});
    return a;
  };
  auto str = [&](const char* s) { return CosNewString(cos, false, s, static_cast<ASTArraySize>(strlen(s))); };
  // A tab inside a value is written as &#9; because a raw one would read as the separator between
  // parts. The line break in the script below is escaped the same way, as &#13;&#10;.
  simple("Launch", "F", str("tab\there.exe"), u"file://tab&#9;here.exe");
  simple("Thread", nullptr, CosNewNull(), u"thread:");
  simple("Sound", nullptr, CosNewNull(), u"sound:");
  simple("Movie", nullptr, CosNewNull(), u"movie:");
  // The blanks around the address are dropped in the text form. The action is kept in a variable
  // because a follow-up is appended to it later.
  PDAction uri = simple("URI", "URI", str(" http://example.org/x "), u"uri:http://example.org/x");
  simple("Hide", nullptr, CosNewNull(), u"hidefield:");
  simple("ImportData", nullptr, CosNewNull(), u"importdata:");
  simple("JavaScript", "JS", str("a();\r\nb();"), u"jscript:a();&#13;&#10;b();");
  simple("Named", "N", CosNewName(cos, false, A("NextPage")), u"menu:NextPage");
  simple("ResetForm", nullptr, CosNewNull(), u"resetform:");

  for (Made& m : made) {
    CAcrobatAction a = Wrap(m.action);
    EXPECT_EQ(Text(a), CStringW(m.text)) << m.subtype;
    AddLink(m.action);
  }
  // The named "GoTo" with the explicit flag reads the resolved page.
  CAcrobatAction n = Wrap(named.m_action);
  // Looking the name up replaces "@Chap1" by the page and fit it stands for; "2" is the page with
  // index 1.
  EXPECT_EQ(Text(n, true).Left(3), CStringW(u"2\t{"));

  // A "Next" chain of one script follows the URI.
  PDAction js = PDActionNew(pd, A("JavaScript"));
  CosDictPut(PDActionGetCosObj(js), A("JS"), str("go()"));
  // The URI action already hangs on a link at this point. The appended script must still reach the
  // saved file, which the count of two JavaScript actions at the end confirms.
  ASSERT_TRUE(AppendNextAction(uri, js));
  CAcrobatAction u = Wrap(uri);
  EXPECT_EQ(Text(u), CStringW(u"uri:http://example.org/x\tnext:\tjscript:go()"));
  CStringA narrow;
  EXPECT_TRUE(GetActionTextA(u, narrow, false, false, '\t'));
  EXPECT_EQ(narrow, CStringA("uri:http://example.org/x\tnext:\tjscript:go()"));

  std::string out = Save("actions.pdf");
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
  json objects = Objects(out);
  std::map<std::string, int> seen;
  for (auto& [key, obj] : objects.items()) {
    // Indexing a non-const object with a missing key adds a null, so streams, which have no
    // "value", are passed over by the next check without an error.
    const json& v = obj["value"];
    if (!v.is_object() || !v.contains("/S")) continue;
    std::string s = v["/S"].get<std::string>();
    ++seen[s];
    // Only the explicit destination is an array; the named "GoTo" holds its name under "/D" and is
    // just counted.
    if (s == "/GoTo" && v["/D"].is_array()) {
      EXPECT_EQ(v["/D"][1], "/FitR");
      EXPECT_EQ(v["/D"][2], 10);
    }
    if (s == "/GoToR") {
      EXPECT_EQ(v["/NewWindow"], true);
      EXPECT_EQ(v["/D"], "u:Intro");
      EXPECT_EQ(v["/F"]["/Type"], "/Filespec");
    }
    if (s == "/Named") {
      EXPECT_EQ(v["/N"], "/NextPage");
    }
  }
  for (const char* s : {"/GoTo", "/GoToR", "/Launch", "/Thread", "/Sound", "/Movie", "/URI", "/Hide", "/ImportData",
                        "/JavaScript", "/Named", "/ResetForm"})
    EXPECT_GE(seen[s], 1) << s;
  // The exact counts cover the explicit and the named "GoTo", and the linked script and the one
  // under "Next". They also rely on the fixture having no such actions of its own.
  EXPECT_EQ(seen["/GoTo"], 2);
  EXPECT_EQ(seen["/JavaScript"], 2);
}

TEST_F(ActionsTest, NextChainsGrowAndLoopsDoNotHang) {
  PDAction first = PDActionNew(pd, A("Named"));
  CosDoc cos = PDDocGetCosDoc(pd);
  CosDictPut(PDActionGetCosObj(first), A("N"), CosNewName(cos, false, A("FirstPage")));
  PDAction second = PDActionNew(pd, A("ResetForm"));
  PDAction third = PDActionNew(pd, A("Hide"));
  CArray<PDAction, PDAction> chain;
  // An action without "Next" answers false, which is different from an empty chain reported as
  // success.
  EXPECT_FALSE(GetNextActions(first, chain));
  ASSERT_TRUE(AppendNextAction(first, second));
  ASSERT_TRUE(AppendNextAction(first, third));
  ASSERT_TRUE(GetNextActions(first, chain));
  ASSERT_EQ(chain.GetSize(), 2);
  EXPECT_TRUE(PDActionEqual(chain[1], third));

  // A single dictionary under "Next" becomes an array of the old and the new.
  PDAction single = PDActionNew(pd, A("Thread"));
  CosDictPut(PDActionGetCosObj(single), A("Next"), PDActionGetCosObj(second));
  ASSERT_TRUE(AppendNextAction(single, third));
  // The array still holds two entries from the earlier call, so a size of 2 and not 4 shows that
  // it is emptied before it is filled.
  ASSERT_TRUE(GetNextActions(single, chain));
  EXPECT_EQ(chain.GetSize(), 2);

  // The chain loops back to its start: the text still ends.
  ASSERT_TRUE(AppendNextAction(third, first));
  CAcrobatAction a = Wrap(first);
  CStringW t = Text(a);
  EXPECT_EQ(t, CStringW(u"menu:FirstPage\tnext:\tresetform:\tnext:\thidefield:"));

  // A deep duplicate is a new dictionary that leaves the page objects alone.
  PDAction hide = PDActionNew(pd, A("Hide"));
  PDPage page = PDDocAcquirePage(pd, 0);
  CosDictPut(PDActionGetCosObj(hide), A("T"), PDPageGetCosObj(page));
  PDPageRelease(page);
  PDAction copy = DuplicateAction(hide, true);
  EXPECT_FALSE(PDActionEqual(copy, hide));
  CosObj target = CosDictGet(PDActionGetCosObj(copy), A("T"));
  // The page must still be referred to and not copied: a copied page would have no place in the
  // page tree, and its number could not be found.
  EXPECT_TRUE(CosObjIsIndirect(target));
  EXPECT_EQ(PDPageNumFromCosObj(target), 0);
}

TEST_F(ActionsTest, RemoteFileLinksRelativePathsAndTextFileNames) {
  std::string sub = dir / "sub";
  ASSERT_EQ(testsupport::Run({"mkdir", "-p", sub}).status, 0);
  CAcrobatAction a;
  // The fixture's path serves as the base, so the target is stored as "sub/..." relative to it.
  // The target file is never created; only its path matters. With "FitH" only the top coordinate
  // has a meaning, and the rest are left unspecified.
  ASSERT_TRUE(
      a.CreateGoToRToPage(pd, W(sub + "/t\u00e9st.pdf"), W(fixture), 4, A("FitH"), ASFixedRect{U, Fx(500), U, U}, U));
  CStringW spec;
  ASSERT_TRUE(a.GetFileSpecText(spec));
  EXPECT_EQ(spec, W("sub/t\u00e9st.pdf"));
  CStringW full, message;
  // The way back: the stored relative path is resolved against the document's folder into the full
  // path it was made from.
  ASSERT_TRUE(a.GetTargetFilePath(full, message));
  EXPECT_EQ(full, W(sub + "/t\u00e9st.pdf"));
  int page = -1;
  ASFixedRect rect;
  ASSERT_TRUE(a.GetDestPageAndRect(page, rect));
  EXPECT_EQ(page, 4);
  EXPECT_EQ(rect.top, Fx(500));

  // Re-pointing: "F" keeps bytes, "UF" becomes a text string.
  ASSERT_TRUE(a.SetTargetFile(W(dir / "other\u0431.pdf")));
  ASSERT_TRUE(a.GetFileSpecText(spec));
  EXPECT_EQ(spec, W("other\u0431.pdf"));
  AddLink(a.m_action);

  // A specification with "DOS" and "UF" but no "F": both are replaced.
  CosDoc cos = PDDocGetCosDoc(pd);
  PDAction launch = PDActionNew(pd, A("Launch"));
  CosObj fs = CosNewDict(cos, false, 3);
  CosDictPut(fs, A("DOS"), CosNewString(cos, false, "old.exe", 7));
  CosDictPut(fs, A("UF"), CosNewString(cos, false, "old.exe", 7));
  CosDictPut(PDActionGetCosObj(launch), A("F"), fs);
  CAcrobatAction l = Wrap(launch);
  ASSERT_TRUE(l.SetFileSpecText(u"n\u00e9w.exe"));
  AddLink(launch);

  std::string out = Save("remote.pdf");
  json objects = Objects(out);
  int checked = 0;
  for (auto& [key, obj] : objects.items()) {
    const json& v = obj["value"];
    if (!v.is_object() || !v.contains("/S")) continue;
    if (v["/S"] == "/GoToR") {
      // Changing the target file must leave the destination alone: page, fit and top are still
      // those given at creation, and the unspecified coordinates are not written.
      EXPECT_EQ(v["/D"], json::parse("[4, \"/FitH\", 500]"));
      EXPECT_EQ(v["/F"]["/UF"], "u:other\u0431.pdf");
      ++checked;
    }
    if (v["/S"] == "/Launch") {
      EXPECT_EQ(v["/F"]["/UF"], "u:n\u00e9w.exe");
      EXPECT_EQ(v["/F"]["/DOS"], "u:n\u00e9w.exe");
      ++checked;
    }
  }
  // Guards the loop itself, as without the count a file missing both actions would pass.
  EXPECT_EQ(checked, 2);

  // Relative paths and URIs.
  CStringW rel;
  ASPathName base = ASFileSysCreatePathName(nullptr, A("Cstring"), fixture.c_str(), nullptr);
  // A file taken relative to itself gives just its name, since the base is a file whose folder
  // counts.
  EXPECT_TRUE(MakeRelativeDIPath(W(fixture), base, rel));
  EXPECT_EQ(rel, CStringW(u"fixture.pdf"));
  ASFileSysReleasePath(nullptr, base);
  PDAction file = PDActionNew(pd, A("URI"));
  CosDictPut(PDActionGetCosObj(file), A("URI"), CosNewString(cos, false, "file://C:/docs/a.pdf", 20));
  CAcrobatAction f = Wrap(file);
  CStringW local;
  // A path with a drive letter is already absolute, so the folder passed in is not put before it,
  // and its slashes are turned into backslashes.
  ASSERT_TRUE(GetURIFilePath(f, local, u"/tmp"));
  EXPECT_EQ(local, CStringW(u"C:\\docs\\a.pdf"));
  PDAction web = PDActionNew(pd, A("URI"));
  CosDictPut(PDActionGetCosObj(web), A("URI"), CosNewString(cos, false, "http://x.org/a.pdf", 18));
  CAcrobatAction w = Wrap(web);
  EXPECT_FALSE(GetURIFilePath(w, local, u"/tmp"));
}

TEST_F(ActionsTest, QueriesOnOddActions) {
  CAcrobatAction invalid;
  // Starts at an unlikely page so that the -1 afterwards shows the failed call reset it.
  int page = 7;
  ASFixedRect r;
  EXPECT_FALSE(invalid.GetDestPageAndRect(page, r));
  EXPECT_EQ(page, -1);
  CStringW path, message;
  EXPECT_FALSE(invalid.GetTargetFilePath(path, message));
  EXPECT_EQ(message, CStringW(u"No action specified."));

  CAcrobatAction uri = Wrap(PDActionNew(pd, A("URI")));
  // Having no destination is not an error for a valid action: the call succeeds and page stays -1.
  // Callers must therefore look at the page as well as the result.
  EXPECT_TRUE(uri.GetDestPageAndRect(page, r));
  EXPECT_EQ(page, -1);
  CStringW t;
  EXPECT_FALSE(GetActionTextW(uri, t, false, false, u'\t'));  // no URI string
  EXPECT_TRUE(uri.SetNewWindow(0));
  EXPECT_FALSE(uri.SetNewWindow(3));

  CAcrobatAction js = Wrap(PDActionNew(pd, A("JavaScript")));
  CosDoc cos = PDDocGetCosDoc(pd);
  CosDictPut(PDActionGetCosObj(js.m_action), A("JS"), CosNewString(cos, false, "this.pageNum = 12;", 18));
  // The page is read out of the script's text, and the number is returned just as the script gives
  // it, without adding or subtracting one.
  EXPECT_TRUE(js.GetDestPage(page));
  EXPECT_EQ(page, 12);

  // A "GoTo" whose destination is garbage, and one whose named target is missing.
  CAcrobatAction bad = Wrap(PDActionNew(pd, A("GoTo")));
  bad.PutEntry("D", CosNewInteger(cos, false, 5));
  EXPECT_FALSE(bad.GetDestPage(page));
  EXPECT_FALSE(GetActionTextW(bad, t, false, false, u'\t'));
  CAcrobatAction missing;
  ASSERT_TRUE(missing.CreateGoToNamed(pd, u"Nowhere"));
  // Looking up a missing name fails, but writing the name alone does not depend on whether it
  // exists.
  EXPECT_FALSE(GetActionTextW(missing, t, false, true, u'\t'));
  EXPECT_TRUE(GetActionTextW(missing, t, false, false, u'\t'));
  EXPECT_EQ(t, CStringW(u"@Nowhere"));
  CAcrobatAction remote = Wrap(PDActionNew(pd, A("GoToR")));
  remote.PutEntry("F", CosNewString(cos, false, "b.pdf", 5));
  // A remote action without a destination is written as page 1.
  EXPECT_EQ(Text(remote), CStringW(u"1\tfile://b.pdf"));
}

// ---- fit changes ----

TEST_F(ActionsTest, RemoteFitChangesRewriteTheArrayInPlace) {
  CosDoc cos = PDDocGetCosDoc(pd);
  // A new action for each case, so that no case starts from the array left by the one before. It
  // begins with five entries: page, "XYZ", left, top and zoom.
  auto remote = [&]() {
    CAcrobatAction a = Wrap(PDActionNew(pd, A("GoToR")));
    a.PutEntry("F", CosNewString(cos, false, "b.pdf", 5));
    EXPECT_TRUE(a.SetRemoteDest(3, A("XYZ"), ASFixedRect{Fx(10), Fx(700), U, U}, Fx(1.5)));
    return a;
  };
  struct Case {
    const char* fit;
    std::vector<double> expected;  // entries 2..
  } cases[] = {{"FitH", {700}}, {"Fit", {}}, {"XYZ", {10, 700, 2}}, {"FitR", {10, 20, 300, 700}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fit);
    CAcrobatAction a = remote();
    // Each fit picks its own values from the same rectangle and zoom. "FitR" stores left, bottom,
    // right, top, so 10, 700, 300, 20 becomes 10, 20, 300, 700; "XYZ" takes left, top and zoom.
    ASSERT_TRUE(a.ChangeRemoteDestFit(c.fit, ASFixedRect{Fx(10), Fx(700), Fx(300), Fx(20)}, Fx(2), false));
    CosObj d;
    a.GetEntry(d, "D");
    // The length shows that surplus entries are removed: changing "XYZ" to "Fit" shrinks the array
    // from five entries to two.
    ASSERT_EQ(CosArrayLength(d), static_cast<ASTArraySize>(2 + c.expected.size()));
    EXPECT_EQ(CosIntegerValue(CosArrayGet(d, 0)), 3);
    EXPECT_STREQ(ASAtomGetString(CosNameValue(CosArrayGet(d, 1))), c.fit);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(CosFixedValue(CosArrayGet(d, static_cast<ASTArraySize>(i + 2))) / 65536.0, c.expected[i], 1e-3);
  }
  CAcrobatAction a = remote();
  // An unknown fit is refused before anything is written, so the array still says "XYZ"
  // afterwards.
  EXPECT_FALSE(a.ChangeRemoteDestFit("FitQ", ASFixedRect{}, 0, false));
  CosObj d;
  a.GetEntry(d, "D");
  EXPECT_STREQ(ASAtomGetString(CosNameValue(CosArrayGet(d, 1))), "XYZ");
  CAcrobatAction local = Wrap(PDActionNew(pd, A("GoTo")));
  EXPECT_FALSE(local.ChangeRemoteDestFit("Fit", ASFixedRect{}, 0, false));
}

TEST_F(ActionsTest, FitChangesKeepThePlaceOnRotatedPages) {
  // Page 1 is rotated by 90 degrees, crop box [50 60 400 700].
  CAcrobatAction a;
  ASSERT_TRUE(a.CreateGoTo(pd, 1, A("Fit"), ASFixedRect{U, U, U, U}, U));
  PDViewDestination out = CosNewNull();
  // With the flag set, the place comes from the page and the given 123 is ignored. Turned by 90
  // degrees, the page shows its left edge at the top, so the "top" of the view is the crop box's
  // left, 50.
  ASSERT_TRUE(ChangeDestinationFit(pd, a.m_action, A("FitH"), ASFixedRect{U, Fx(123), U, U}, true, 0, out));
  ASInt32 page;
  ASAtom fit;
  ASFixedRect r;
  ASFixed zoom;
  PDViewDestGetAttr(out, &page, &fit, &r, &zoom);
  EXPECT_EQ(page, 1);
  EXPECT_STREQ(ASAtomGetString(fit), "FitH");
  EXPECT_EQ(r.top, Fx(50));
  ASSERT_TRUE(ChangeDestinationFit(pd, a.m_action, A("FitH"), ASFixedRect{U, Fx(123), U, U}, false, 0, out));
  PDViewDestGetAttr(out, &page, &fit, &r, &zoom);
  // With the flag off, the given coordinate is taken as it is, without regard to rotation.
  EXPECT_EQ(r.top, Fx(123));
  ASSERT_TRUE(ChangeDestinationFit(pd, a.m_action, A("XYZ"), ASFixedRect{}, true, Fx(2), out));
  PDViewDestGetAttr(out, &page, &fit, &r, &zoom);
  // The view's upper left corner on this turned page is the crop box's lower left corner, (50,
  // 60). The zoom still comes from the argument.
  EXPECT_EQ(r.left, Fx(50));
  EXPECT_EQ(r.top, Fx(60));
  EXPECT_EQ(zoom, Fx(2));
  // To "Fit": nothing is specified; undefined values are nulls in the file.
  ASSERT_TRUE(
      ChangeDestinationFit(pd, a.m_action, A("Fit"), ASFixedRect{Fx(1), Fx(2), Fx(3), Fx(4)}, true, Fx(2), out));
  EXPECT_EQ(CosArrayLength(PDViewDestGetCosObj(out)), 2);

  // A remote action's own "D" is rewritten; the out destination stays.
  CAcrobatAction remote = Wrap(PDActionNew(pd, A("GoToR")));
  CosDoc cos = PDDocGetCosDoc(pd);
  remote.PutEntry("F", CosNewString(cos, false, "b.pdf", 5));
  ASSERT_TRUE(remote.SetRemoteDest(4, A("Fit"), ASFixedRect{U, U, U, U}, U));
  PDViewDestination untouched = CosNewNull();
  ASSERT_TRUE(ChangeDestinationFit(pd, remote.m_action, A("XYZ"), ASFixedRect{}, true, Fx(1), untouched));
  EXPECT_EQ(CosObjGetType(untouched), CosNull);
  CosObj d;
  remote.GetEntry(d, "D");
  ASSERT_EQ(CosArrayLength(d), 5);
  // The page number survives the rewriting; only the fit and the entries after it are replaced.
  EXPECT_EQ(CosIntegerValue(CosArrayGet(d, 0)), 4);
  EXPECT_EQ(CosFixedValue(CosArrayGet(d, 3)), Fx(792));  // US Letter's top
}

// ---- link borders ----

TEST_F(ActionsTest, LinkAppearanceWritesHighlightBorderAndStyle) {
  struct Case {
    int highlight, style, width;
    const char *h, *s;
    const char* border;
  } cases[] = {{'I', 'U', 1, "/I", "/U", "[1,1,1]"},
               {'X', 'D', 2, "/N", "/D", "[1,1,2,[5,5]]"},
               {'P', 'X', 0, "/P", "/U", "[1,1,0]"}};
  std::vector<PDAnnot> links;
  for (const Case& c : cases) {
    // All three links go on page 0 without an action. Each is added after the last, so the third
    // case is the page's last annotation, which the removal further down relies on.
    PDAnnot link = AddLink(CosNewNull());
    CLinkAppearance look;
    look.m_highlight = c.highlight;
    look.m_borderStyle = c.style;
    look.m_borderWidth = c.width;
    look.m_color = PDColorValueRec{PDDeviceRGB, {fixedOne, 0, 0, 0}};
    look.m_flags = 4;
    CLinkAnnot annot(link);
    ASSERT_TRUE(annot.ApplyAppearance(look));
    links.push_back(link);
  }
  std::string out = Save("links.pdf");
  json objects = Objects(out);
  size_t found = 0;
  for (auto& [key, obj] : objects.items()) {
    const json& v = obj["value"];
    if (!v.is_object() || v.value("/Subtype", "") != "/Link") continue;
    // Links are paired with cases by the order in which they are met. The map is sorted by object
    // key as text, so the three links' keys must sort in the order of creation, and the fixture
    // must have no link of its own.
    const Case& c = cases[found++];
    EXPECT_EQ(v["/H"], c.h);
    // The letter 'X' is known neither as a highlight nor as a style; it falls back to "/N" for the
    // one and "/U" for the other. A dashed border also adds the dash array [5,5] to "/Border".
    EXPECT_EQ(v["/BS"]["/S"], c.s);
    EXPECT_EQ(v["/BS"]["/Type"], "/Border");
    EXPECT_EQ(v["/BS"]["/W"], c.width);
    EXPECT_EQ(v["/Border"].dump(), c.border);
    EXPECT_EQ(v["/C"], json::parse("[1,0,0]"));
    EXPECT_EQ(v["/F"], 4);
  }
  EXPECT_EQ(found, 3u);

  // A link removed from its page no longer answers and writes nothing.
  PDPage page = PDDocAcquirePage(pd, 0);
  int n = PDPageGetNumAnnots(page);
  PDPageRemoveAnnot(page, n - 1);
  PDPageRelease(page);
  // Taking the annotation off the page only drops the reference, so the object itself is destroyed
  // as well. The handle kept in the list then refers to nothing, and the wrapper has to notice
  // that.
  CosObjDestroy(links.back());
  CLinkAnnot gone(links.back());
  EXPECT_FALSE(gone.IsValid());
  EXPECT_FALSE(gone.SetBorder('S', 3));
}

// The XML dump of an object (the form a go-to-attachment action's target
// takes): each kind with its value, a page by its number and boxes, a
// stream with its data and its dictionary, and an object met again (a
// cycle) without its children; unexpanded, the object alone.
TEST_F(ActionsTest, AnObjectsXmlDumpGivesEachKindAndStopsAtWhatItMetBefore) {
  CosDoc cos = PDDocGetCosDoc(pd);
  PDPage page = PDDocAcquirePage(pd, 0);
  CosObj pageObj = PDPageGetCosObj(page);
  PDPageRelease(page);
  CosObj contents = CosDictGet(pageObj, A("Contents"));
  // A page's contents may be one stream or an array of streams; in the second case the first one
  // is enough for this test.
  if (CosObjGetType(contents) == CosArray) contents = CosArrayGet(contents, 0);
  ASSERT_EQ(CosObjGetType(contents), CosStream);
  // Must be indirect: only through a reference can the array contain itself, and only an indirect
  // object has an ID by which it can be recognised when met again. Direct objects show the ID 0.
  CosObj loop = CosNewArray(cos, true, 2);
  CosArrayPut(loop, 0, CosNewInteger(cos, false, 7));
  CosArrayPut(loop, 1, loop);
  CosObj root = CosNewDict(cos, false, 6);
  CosDictPut(root, A("N"), CosNewName(cos, false, A("Leaf")));
  CosDictPut(root, A("B"), CosNewBoolean(cos, false, true));
  CosDictPut(root, A("S"), CosNewString(cos, false, "hi", 2));
  CosDictPut(root, A("P"), pageObj);
  CosDictPut(root, A("L"), loop);
  CosDictPut(root, A("C"), contents);

  CStringA dump;
  ASSERT_TRUE(CosObjectToXML(root, dump, true, "root"));
  const std::string xml = dump.GetString();
  const std::string loopId = std::to_string(CosObjGetID(loop));
  // The pieces are searched for one by one, so the order of the dictionary's entries does not
  // matter. Strings are written in base64, where the two bytes of "hi" become "aGk=".
  for (const std::string& part : {
           std::string("<element type=\"dict\" indirect=\"false\" id=\"0\" value=\"\" key=\"root\">"),
           std::string("<element type=\"name\" indirect=\"false\" id=\"0\" value=\"Leaf\" key=\"N\"></element>"),
           std::string("<element type=\"bool\" indirect=\"false\" id=\"0\" value=\"true\" key=\"B\"></element>"),
           std::string("<element type=\"text-base64\" indirect=\"false\" id=\"0\" value=\"aGk=\" key=\"S\"></element>"),
           std::string("value=\"0\" key=\"P\"><rotation key=\"Rotation\" angle=\"0\" /><cropbox key=\"CropBox\""),
           // The array inside itself is written once more, without children.
           "<element type=\"array\" indirect=\"true\" id=\"" + loopId + "\" value=\"\" key=\"L\">" +
               "<element type=\"int\" indirect=\"false\" id=\"0\" value=\"7\"></element>\r\n" +
               "<element type=\"array\" indirect=\"true\" id=\"" + loopId + "\" value=\"\"></element>\r\n</element>",
           std::string("\r\n<data>"),
           std::string("key=\"streamdict\""),
       })
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
  // A page's entries are not written: its parent leads to every page.
  EXPECT_EQ(xml.find("key=\"Parent\""), std::string::npos) << xml;

  CStringA alone;
  // Without a key the attribute is left out altogether, and without expansion the entries are
  // missing although the dictionary has six.
  ASSERT_TRUE(CosObjectToXML(root, alone, false, nullptr));
  EXPECT_EQ(std::string(alone.GetString()),
            "<element type=\"dict\" indirect=\"false\" id=\"0\" value=\"\"></element>\r\n");
}

}  // namespace
