// Mail through the built-in Simple MAPI: to an aiosmtpd server started by
// the test (recording envelope and data) and to the outbox folder; the
// messages are read back with python's email module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "reports/Messenger.h"
#include "win/Library.h"
#include "win/Profile.h"
#include "win/Responder.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Points the per-user data folder (and so the registry profile) at a
// folder of the test for as long as it lives.
class ScopedConfigHome : public testsupport::ScopedEnv {
 public:
  explicit ScopedConfigHome(const std::string& path) : ScopedEnv("XDG_CONFIG_HOME", path) {}
};

// An SMTP server for one message: it writes the envelope (envelope.json)
// and the data (data.eml) into the folder and stops when the client quits.
class RecordingServer {
 public:
  // Starts the script and blocks until it prints its port, which it does only after the server is
  // listening, so a client may connect as soon as the constructor returns. Any login is accepted
  // and recorded, even without TLS. The script ends once it has seen both the data and QUIT;
  // waiting for QUIT lets the client receive its last reply.
  explicit RecordingServer(const std::string& folder) {
    std::string script =
        "import sys, json, time, socket\n"
        "from aiosmtpd.controller import Controller\n"
        "out = sys.argv[1]\n"
        "done, quit = [], []\n"
        "class H:\n"
        "    async def handle_QUIT(self, server, session, envelope):\n"
        "        quit.append(1)\n"
        "        return '221 Bye'\n"
        "    async def handle_DATA(self, server, session, envelope):\n"
        "        json.dump({'from': envelope.mail_from, 'to': envelope.rcpt_tos},\n"
        "                  open(out + '/envelope.json', 'w'))\n"
        "        open(out + '/data.eml', 'wb').write(envelope.original_content)\n"
        "        done.append(1)\n"
        "        return '250 OK'\n"
        "from aiosmtpd.smtp import AuthResult\n"
        "def login(server, session, envelope, mechanism, data):\n"
        "    json.dump([mechanism, data.login.decode(), data.password.decode()], open(out + '/login.json', 'w'))\n"
        "    return AuthResult(success=True)\n"
        "s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()\n"
        "c = Controller(H(), hostname='127.0.0.1', port=port, authenticator=login, auth_require_tls=False)\n"
        "c.start()\n"
        "print(port, flush=True)\n"
        "end = time.time() + float(sys.argv[2])\n"
        "while not (done and quit) and time.time() < end: time.sleep(0.05)\n"
        "c.stop()\n";
    WriteFile(folder + "/server.py", script);
    // It stops once the client has said goodbye after its message, or at the limit.
    std::string command = testsupport::Python() + " " + folder + "/server.py " + folder + " " +
                          std::to_string(testsupport::WaitLimitSeconds());
    // popen hands the command to the shell without quotes, so the folder's path must hold no
    // spaces or shell characters.
    pipe_ = popen(command.c_str(), "r");
    if (!pipe_) throw std::runtime_error("no server");
    char line[32] = {};
    // This read is what waits for the server. It fails when the script ends without printing a
    // port, for example because a module is missing.
    if (!fgets(line, sizeof line, pipe_)) throw std::runtime_error("server did not start");
    port_ = std::atoi(line);
  }
  // Waits for the script to end. If no message was ever sent, that takes until the script's own
  // time limit.
  ~RecordingServer() {
    if (pipe_) pclose(pipe_);
  }
  int port() const { return port_; }
  // Waits for the server to stop (after its one message).
  void Wait() {
    // pclose returns only after the script has exited, so the files it wrote are complete and can
    // be read. Clearing the pointer keeps the destructor from closing the pipe twice.
    if (pipe_) pclose(pipe_);
    pipe_ = nullptr;
  }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::Run(argv);
  if (r.status != 0) throw std::runtime_error(r.err);
  return r.out;
}

// Subject, headers, body and every attachment (name, then the bytes' MD5
// and size) of a message, as python's email module reads it.
std::string Describe(const std::string& eml) {
  // The subject, the body and the attachment names are printed with repr, so line breaks show as
  // escapes and each item stays on one line. A header that is absent prints as None. Digests and
  // sizes are of the decoded attachment bytes, so they can be compared with the file on disk.
  return RunPython(
      "import sys, email, hashlib\n"
      "from email import policy\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
      "print('SUBJECT=' + repr(str(m['Subject'])))\n"
      "print('TO=' + str(m['To']))\n"
      "print('CC=' + str(m['Cc']))\n"
      "print('BCC=' + str(m['Bcc']))\n"
      "print('FROM=' + str(m['From']))\n"
      "print('HEADERS=' + ','.join(sorted(set(m.keys()))))\n"
      "body = m.get_body(('plain',))\n"
      "print('BODY=' + repr(body.get_payload(decode=True).decode('utf-8')))\n"
      "for a in m.iter_attachments():\n"
      "    data = a.get_payload(decode=True)\n"
      "    print('ATTACHMENT=' + repr(a.get_filename()) + ' ' + hashlib.md5(data).hexdigest() + ' ' + "
      "str(len(data)))\n",
      {eml});
}

// The 32 characters are the hex digest; the cut drops the line break that print adds.
std::string Md5(const std::string& path) {
  return RunPython("import sys, hashlib; print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())", {path})
      .substr(0, 32);
}

// Each test gets a data folder of its own, and with it an empty mail profile and outbox. The
// folder must be declared before home, which takes its path, and both exist before SetUp runs.
class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    // Prepared answers and the log are shared by the whole process, so they are cleared before and
    // after each test.
    win::responder::Clear();
    pdf = dir / "Quarterly report.pdf";
    testsupport::MakePdf(pdf, 2);
    named = dir / "r\u00e9sum\u00e9 \u6587\u66f8 [1].pdf";
    // The length is given because the content starts with a NUL, at which a plain C string would
    // end. The 20 bytes also hold a byte that is not valid UTF-8 and a line with a single dot, so
    // the file comes through whole only if it is encoded.
    WriteFile(named, std::string("\0\x01\xff binary\r\n.\r\nbytes", 20));
    attachments.Add(CFileAttachment(FromUtf8(pdf)));
    attachments.Add(CFileAttachment(FromUtf8(named)));
    // Here the name to show differs from the file's name, and the message must carry the former
    // with the bytes of the latter.
    attachments.Add(CFileAttachment(FromUtf8(pdf), u"Shown \u00e4s \u00fcber.pdf"));
  }
  void TearDown() override { win::responder::Clear(); }

  TempDir dir;
  ScopedConfigHome home{dir.path()};
  std::string pdf, named;
  CFileAttachmentArray attachments;
  const char* subject = "Report \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x96\x87 \xf0\x9f\x98\x80 on the quarterly figures";
  // The line with a single dot would end the data in SMTP if it were sent as it is, so it shows
  // whether such lines are escaped. The dash needs more than ASCII.
  const char* body = "Dear all,\r\nplease find the documents attached.\r\n.\r\nKind regards \xe2\x80\x94 Folinar\r\n";
};

TEST_F(MessengerTest, SmtpServerGetsEnvelopeAndWholeMessage) {
  // The server has to run first, because its port is known only then and goes into the profile
  // below.
  RecordingServer server(dir.path());
  win::WriteProfileString("Mail", "From", "Records Office <records@example.org>");
  win::WriteProfileString("Mail", "SmtpServer", "127.0.0.1");
  win::WriteProfileInt("Mail", "SmtpPort", server.port());
  win::WriteProfileString("Mail", "SmtpSecurity", "none");
  win::WriteProfileInt("Mail", "SmtpTimeout", 20);

  CMessenger messenger;
  ASSERT_TRUE(messenger.IsMapiAvailable());
  // Doubled, mixed and trailing separators must give no empty recipients: this list holds just two
  // addresses.
  messenger.m_cc = "cc1@example.org;;, cc2@example.org,";
  messenger.m_bcc = "hidden@example.org";
  ASSERT_TRUE(messenger.SendMail("a@example.org,, b@example.org,", subject, body, attachments))
      << messenger.m_lastResult;
  EXPECT_EQ(messenger.m_lastResult, 0u);
  // The envelope and the data may be read only after this.
  server.Wait();

  std::string envelope = ReadFile(dir / "envelope.json");
  // The envelope names the To, Cc and Bcc recipients in that order. The hidden one belongs here
  // and nowhere else; the checks below look for it in the parsed headers and in the raw data.
  EXPECT_EQ(envelope,
            "{\"from\": \"records@example.org\", \"to\": [\"a@example.org\", \"b@example.org\", \"cc1@example.org\", "
            "\"cc2@example.org\", \"hidden@example.org\"]}");
  std::string seen = Describe(dir / "data.eml");
  EXPECT_NE(seen.find("SUBJECT='Report \u00e4\u00f6\u00fc \u6587 \U0001F600 on the quarterly figures'"),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("TO=a@example.org, b@example.org\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("CC=cc1@example.org, cc2@example.org\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("BCC=None\n"), std::string::npos) << seen;
  EXPECT_EQ(ReadFile(dir / "data.eml").find("hidden@"), std::string::npos);
  EXPECT_NE(seen.find("FROM=Records Office <records@example.org>"), std::string::npos) << seen;
  EXPECT_NE(
      seen.find(
          "BODY='Dear all,\\r\\nplease find the documents attached.\\r\\n.\\r\\nKind regards \u2014 Folinar\\r\\n'"),
      std::string::npos)
      << seen;
  EXPECT_NE(seen.find("ATTACHMENT='Quarterly report.pdf' " + Md5(pdf)), std::string::npos) << seen;
  EXPECT_NE(seen.find("ATTACHMENT='r\u00e9sum\u00e9 \u6587\u66f8 [1].pdf' " + Md5(named) + " 20"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("ATTACHMENT='Shown \u00e4s \u00fcber.pdf' " + Md5(pdf)), std::string::npos) << seen;
  // Nothing went to the outbox.
  EXPECT_FALSE(testsupport::FileExists(dir / "Corvantis/Folinar/Outbox"));
}

// The example profile of docs/mail.md, written as the page shows it, with
// the test's server standing in for mail.example.org (plain text, as it
// has no certificate): the message goes out from the Records Office,
// logged in as "records" with the password of ~/.netrc.
TEST_F(MessengerTest, TheDocumentedProfileSendsAsItSays) {
  // The profile is cut out of the documentation page itself, so a change to the example there
  // changes what this test sends. The text must keep the heading, the fence and the server line in
  // the form searched for here.
  const std::string page = ReadFile(testsupport::SourceDir() + "/docs/mail.md");
  const size_t start = page.find("Example:\n\n```\n");
  ASSERT_NE(start, std::string::npos);
  const size_t profileStart = start + std::string("Example:\n\n```\n").size();
  std::string profile = page.substr(profileStart, page.find("```", profileStart) - profileStart);
  // rfind from position 0 can match only at the start, so this asks whether the profile begins
  // with the section line.
  ASSERT_EQ(profile.rfind("[Mail]\n", 0), 0u) << profile;
  const std::string server = "SmtpServer=mail.example.org\n";
  ASSERT_NE(profile.find(server), std::string::npos) << profile;
  RecordingServer recording(dir.path());
  // Only the server line is replaced; the sender and the remaining settings are used as the page
  // gives them.
  profile.replace(profile.find(server), server.size(),
                  "SmtpServer=127.0.0.1\nSmtpPort=" + std::to_string(recording.port()) + "\nSmtpSecurity=none\n");
  std::filesystem::create_directories(dir / "Corvantis/Folinar");
  WriteFile(win::ProfilePath(), profile);
  const std::string homeFolder = dir / "home";
  std::filesystem::create_directories(homeFolder);
  // The machine name has to be the address put into the profile, not the host name of the example,
  // or the entry would not match.
  WriteFile(homeFolder + "/.netrc", "machine 127.0.0.1 login records password s3cret\n");
  CMessenger messenger;
  bool sent;
  {
    // HOME points to the test's folder only while the message is sent and the server finishes. The
    // result is kept in a variable so that the assertions run after the old value is back.
    testsupport::ScopedEnv homeEnv("HOME", homeFolder);
    sent = messenger.SendMail("a@example.org", "Minutes", "See attached.", attachments);
    recording.Wait();
  }
  ASSERT_TRUE(sent) << messenger.m_lastResult;
  EXPECT_EQ(ReadFile(dir / "envelope.json"), "{\"from\": \"records@example.org\", \"to\": [\"a@example.org\"]}");
  EXPECT_NE(Describe(dir / "data.eml").find("FROM=Records Office <records@example.org>\n"), std::string::npos);
  // Only the end of the recorded list is compared, which leaves the login mechanism open.
  EXPECT_NE(ReadFile(dir / "login.json").find("\"records\", \"s3cret\"]"), std::string::npos)
      << ReadFile(dir / "login.json");
  EXPECT_FALSE(testsupport::FileExists(dir / "Corvantis/Folinar/Outbox"));
}

// No SMTP server is set, so the message goes to the outbox folder. The subject carries line breaks
// followed by text that looks like headers.
TEST_F(MessengerTest, OutboxMessagesAndHeaderInjection) {
  win::WriteProfileString("Mail", "From", "me@example.org");
  CMessenger messenger;
  ASSERT_TRUE(messenger.SendMail("to@example.org", "Hello\r\nBcc: victim@example.org\r\nX-Evil: 1", body, attachments));
  std::string outbox = dir / "Corvantis/Folinar/Outbox";
  auto listing = testsupport::Run({"ls", outbox}).out;
  ASSERT_NE(listing.find(".eml"), std::string::npos) << listing;
  // A leftover .tmp file would mean that a message was not finished under its final name.
  EXPECT_EQ(listing.find(".tmp"), std::string::npos) << listing;
  std::string eml = outbox + "/" + listing.substr(0, listing.find('\n'));
  std::string seen = Describe(eml);
  // Each CR and each LF becomes a space, hence the two spaces, and the rest stays plain subject
  // text. The list of headers after this confirms that neither Bcc nor X-Evil became a header of
  // its own.
  EXPECT_NE(seen.find("SUBJECT='Hello  Bcc: victim@example.org  X-Evil: 1'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("HEADERS=Content-Type,Date,From,MIME-Version,Message-ID,Subject,To\n"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("ATTACHMENT='r\u00e9sum\u00e9 \u6587\u66f8 [1].pdf' " + Md5(named) + " 20"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("BODY='Dear all,"), std::string::npos) << seen;
}

// A path and a name lose the white space a list or a settings file puts
// around them, ASCII white space only: a no-break space that ends a file's
// name is part of it.
TEST_F(MessengerTest, AttachmentTextsLoseOnlyAsciiSpaceAround) {
  // The file's name ends in a no-break space, so trimming that as well would look for a file that
  // does not exist.
  const std::string minutes = dir / "minutes\u00a0";
  WriteFile(minutes, "minutes");
  CFileAttachmentArray files;
  files.Add(CFileAttachment(CStringW(u" \t") + FromUtf8(minutes) + u"\r\n", u"  Minutes.txt\t"));
  CMessenger messenger;
  ASSERT_TRUE(messenger.SendMail("to@example.org", "s", "b", files)) << ToNarrow(messenger.m_lastError).GetString();
  std::string outbox = dir / "Corvantis/Folinar/Outbox";
  auto listing = testsupport::Run({"ls", outbox}).out;
  ASSERT_NE(listing.find(".eml"), std::string::npos) << listing;
  std::string seen = Describe(outbox + "/" + listing.substr(0, listing.find('\n')));
  // The 7 is the size of the content "minutes". It shows that the right file was found, while the
  // name shown has lost its spaces and its tab.
  EXPECT_NE(seen.find("ATTACHMENT='Minutes.txt' " + Md5(minutes) + " 7\n"), std::string::npos) << seen;
}

// Every case must return false, leave its own result code and put nothing into the outbox. The
// code alone does not tell success from refusal: a list of separators alone is refused with 0, the
// same value a message that was sent leaves, so callers have to look at the return value.
TEST_F(MessengerTest, RefusalsAndFailures) {
  struct Case {
    const char* name;
    const char* to;
    ULONG sendFlags;
    bool missingAttachment;
    bool server;  // an unreachable one
    ULONG result;
  } cases[] = {
      {"only separators", ";,;", MAPI_LOGON_UI, false, false, 0},
      {"review answered No", "a@example.org", MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG, false, false,
       MAPI_USER_ABORT},
      {"attachment missing", "a@example.org", MAPI_LOGON_UI, true, false, MAPI_E_ATTACHMENT_NOT_FOUND},
      {"not an address", "nobody", MAPI_LOGON_UI, false, false, MAPI_E_INVALID_RECIPS},
      {"unreachable server", "a@example.org", MAPI_LOGON_UI, false, true, MAPI_E_FAILURE},
  };
  std::string outbox = dir / "Corvantis/Folinar/Outbox";
  for (const Case& c : cases) {
    // The profile outlives a single case, so each one sets the server again; null takes the entry
    // away.
    win::WriteProfileString("Mail", "SmtpServer", c.server ? "127.0.0.1" : nullptr);
    win::WriteProfileInt("Mail", "SmtpPort", 9);  // discard: nobody listens
    win::WriteProfileString("Mail", "SmtpSecurity", "none");
    CMessenger messenger;
    messenger.m_sendFlags = c.sendFlags;
    CFileAttachmentArray files;
    files.Add(CFileAttachment(FromUtf8(pdf)));
    // One good attachment is always present, so this case shows that a single missing file stops
    // the whole message.
    if (c.missingAttachment) {
      // A name with wildcard characters is a name: it does not find the
      // other file by pattern.
      files.Add(CFileAttachment(FromUtf8(dir / "Quarterly report.p?f")));
      files.Add(CFileAttachment(FromUtf8(dir / "*.pdf")));
    }
    EXPECT_FALSE(messenger.SendMail(c.to, "s", "b", files)) << c.name;
    EXPECT_EQ(messenger.m_lastResult, c.result) << c.name;
    // The listing includes hidden files. It is also empty when the folder was never made, since ls
    // then writes only to its error output.
    EXPECT_EQ(testsupport::Run({"ls", "-A", outbox}).out, "") << c.name;
  }
  EXPECT_FALSE(win::responder::Log().empty());

  // Review answered Yes sends.
  win::WriteProfileString("Mail", "SmtpServer", nullptr);
  // The answer must be prepared before the message is sent. In the loop above none was, and the
  // same flags ended in MAPI_USER_ABORT.
  win::responder::AnswerMessageBox(IDYES, "Send this message?");
  CMessenger reviewed;
  reviewed.m_sendFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG;
  EXPECT_TRUE(reviewed.SendMail("a@example.org", "s", "b", attachments));

  // Without the library nothing can be sent.
  ASSERT_TRUE(win::SetBuiltinLibraryPresent("mapi32.dll", false));
  CMessenger without;
  // The library is back before the first call on the messenger, so the refusals below show that
  // its presence is looked up when the messenger is built. Putting it back here also keeps the
  // change from reaching later tests.
  win::SetBuiltinLibraryPresent("MAPI32.DLL", true);
  EXPECT_FALSE(without.IsMapiAvailable());
  EXPECT_FALSE(without.SendMail("a@example.org", "s", "b", attachments));
  // Nothing was called that could report an error, so the result stays 0 although the mail was
  // refused.
  EXPECT_EQ(without.m_lastResult, 0u);
}

// Both commas and semicolons separate, empty pieces are dropped, and the function returns whether
// any address is left. Spaces are kept: ";a@x; b@x" gives "a@x" and " b@x".
TEST(MessengerAddressTest, SplitAddressList) {
  struct Case {
    const char* list;
    std::vector<std::string> addresses;
  } cases[] = {
      {"a@x,,b@x,", {"a@x", "b@x"}}, {";,;", {}}, {"", {}}, {"single@x", {"single@x"}}, {";a@x; b@x", {"a@x", " b@x"}},
  };
  CMessenger messenger;
  for (const Case& c : cases) {
    CStringArray out;
    EXPECT_EQ(bool(messenger.SplitAddressList(c.list, out)), !c.addresses.empty()) << c.list;
    // The sizes must agree before the loop below, which indexes out by the expected count.
    ASSERT_EQ(size_t(out.GetSize()), c.addresses.size()) << c.list;
    for (size_t i = 0; i < c.addresses.size(); ++i) EXPECT_EQ(std::string(out[i].GetString()), c.addresses[i]);
  }
}

}  // namespace
