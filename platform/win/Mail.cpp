// The built-in "MAPI32.DLL": Simple MAPI over RFC 5322 messages with MIME
// parts, sent through libcurl's SMTP client when a server is configured,
// otherwise written to an outbox folder. Configuration: the "Mail" section
// of the registry profile (docs/mail.md).
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "win/FsPath.h"
#include "win/LateLibrary.h"
#include "win/Library.h"
#include "win/Mapi.h"
#include "win/Profile.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

const char kSection[] = "Mail";

// Guards gLastError, which is one text for the whole process: with several threads sending, the
// latest call's text stands.
std::mutex gErrorLock;
std::string gLastError;

// The text kept for LastMailError; the code is answered as it came.
ULONG Failed(ULONG code, const std::string& why) {
  std::lock_guard<std::mutex> hold(gErrorLock);
  gLastError = why;
  return code;
}

// The settings for one message, filled by ReadConfig. It has no field for a password, because
// SendBySmtp leaves finding that to libcurl.
struct MailConfig {
  std::string from;  // the From header, as configured
  std::string fromAddress;
  std::string server;    // empty: the outbox
  std::string security;  // "starttls", "ssl" or "none"
  int port = 0;
  std::string user;
  std::string outbox;
  // In seconds and above zero; ReadConfig replaces anything else by 60.
  long timeout = 60;
};

// Strips blanks and tabs only. Text made of nothing else gives an empty string, which callers
// treat as not configured.
std::string Trimmed(std::string text) {
  size_t a = text.find_first_not_of(" \t");
  size_t b = text.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass
// unaltered.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// No header value carries a raw line break (or any other control
// character): each becomes a blank.
std::string OneLine(const char* text) {
  // A null text counts as empty, so optional MAPI fields can be passed in directly.
  std::string out = text ? text : "";
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The bare address of "addr", "Name <addr>" or "SMTP:addr"; empty when it
// is not one mail can go to (one "@" with text on both sides, none of the
// characters that would break a header or the SMTP dialogue).
std::string BareAddress(const std::string& text) {
  std::string s = Trimmed(OneLine(text.c_str()));
  size_t open = s.rfind('<');
  if (open != std::string::npos && !s.empty() && s.back() == '>') s = s.substr(open + 1, s.size() - open - 2);
  if (Lower(s.substr(0, 5)) == "smtp:") s = s.substr(5);
  s = Trimmed(s);
  size_t at = s.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= s.size() || s.find('@', at + 1) != std::string::npos) return "";
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7F || std::strchr("<>()[],;:\"\\", c)) return "";
  return s;
}

// The name of "Name <addr>" or "\"Name\" <addr>"; the text itself when it
// gives no address in angle brackets.
std::string DisplayName(const std::string& text) {
  std::string s = Trimmed(OneLine(text.c_str()));
  size_t open = s.rfind('<');
  if (open == std::string::npos || s.empty() || s.back() != '>') return s;
  std::string name = Trimmed(s.substr(0, open));
  // The size test keeps a lone quote mark from being taken as both the opening and the closing
  // one.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = Trimmed(name.substr(1, name.size() - 2));
  return name;
}

MailConfig ReadConfig() {
  MailConfig config;
  config.from = OneLine(win::GetProfileString(kSection, "From", "").GetString());
  config.fromAddress = BareAddress(config.from);
  // Without a usable From, the sender is made from the login and computer names. That can fail
  // too, for example when the user name has a blank in it, so a fixed address comes last. From
  // here on fromAddress holds one "@", on which BuildMessage relies.
  if (config.fromAddress.empty()) {
    // Neither call's result is checked; the initial texts stand in when nothing is written over
    // them.
    char user[256] = "user", host[256] = "localhost";
    DWORD size = sizeof user;
    GetUserNameA(user, &size);
    size = sizeof host;
    GetComputerNameA(host, &size);
    config.fromAddress = BareAddress(std::string(user) + "@" + host);
    if (config.fromAddress.empty()) config.fromAddress = "folinar@localhost";
    config.from = config.fromAddress;
  }
  config.server = Trimmed(win::GetProfileString(kSection, "SmtpServer", "").GetString());
  config.security = Lower(Trimmed(win::GetProfileString(kSection, "SmtpSecurity", "starttls").GetString()));
  // An unknown word falls back to "starttls", not to an unencrypted connection. This must come
  // before the default port is chosen: "tls" becomes "starttls" and so gets 587.
  if (config.security != "ssl" && config.security != "none") config.security = "starttls";
  int defaultPort = config.security == "ssl" ? 465 : config.security == "none" ? 25 : 587;
  config.port = static_cast<int>(win::GetProfileInt(kSection, "SmtpPort", defaultPort));
  config.user = Trimmed(win::GetProfileString(kSection, "SmtpUser", "").GetString());
  config.timeout = static_cast<long>(win::GetProfileInt(kSection, "SmtpTimeout", 60));
  // libcurl takes a timeout of 0 as no limit at all, so zero and negative values are replaced.
  if (config.timeout <= 0) config.timeout = 60;
  config.outbox = Trimmed(win::GetProfileString(kSection, "Outbox", "").GetString());
  // Only a configured folder is converted from Windows form; the default is already a path of this
  // system.
  config.outbox = config.outbox.empty() ? win::DataFolder() + "/Outbox" : FsPathFromWin(config.outbox);
  return config;
}

// Encodes three bytes as four characters, with "=" for the bytes lacking at the end: "Hi" gives
// "SGk=". With wrap, output that is not empty ends in a line break, so a MIME delimiter can follow
// directly.
std::string Base64(const std::string& bytes, bool wrap) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[v & 63] : '=';
    // Nineteen groups make 76 characters, the longest line MIME allows for base64, so a full line
    // carries 57 bytes.
    if (wrap && (line += 4) >= 76) {
      out += "\r\n";
      line = 0;
    }
  }
  if (wrap && line > 0) out += "\r\n";
  return out;
}

bool NeedsEncoding(const std::string& text) {
  // Encoding folds the text over several lines; a long plain value would otherwise go out as one
  // line, and mail lines are limited to 998 characters.
  if (text.size() > 900) return true;
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7F) return true;
  // Plain text that contains "=?" could be read as an encoded word by the recipient's program, so
  // it is encoded as well.
  return text.find("=?") != std::string::npos;
}

// RFC 2047 encoded words of at most 45 bytes of UTF-8 each (never cutting
// a character), folded onto continuation lines.
std::string EncodedWords(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // 45 bytes make 60 base64 characters, and with the 12 around them a word has 72, under the
    // limit of 75. If the cut falls inside a character it moves back: 44 letters followed by a
    // two-byte character end at 44.
    size_t end = std::min(utf8.size(), i + 45);
    while (end < utf8.size() && end > i && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    // Only malformed text, a long run of continuation bytes, moves the cut back to the start.
    // Cutting at 45 regardless keeps the loop advancing.
    if (end == i) end = std::min(utf8.size(), i + 45);
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(utf8.substr(i, end - i), false) + "?=";
    i = end;
  }
  return out;
}

std::string HeaderText(const std::string& text) { return NeedsEncoding(text) ? EncodedWords(text) : text; }

// A file name as a MIME parameter: quoted when plain ASCII, else in the
// RFC 2231 form.
std::string FileNameParameter(const char* key, const std::string& name) {
  // An empty name, a quote mark or a backslash also leads to the encoded form, so the quoted form
  // needs no escaping.
  bool plain = !name.empty();
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') plain = false;
  if (plain) return std::string(key) + "=\"" + name + "\"";
  static const char hex[] = "0123456789ABCDEF";
  std::string out = std::string(key) + "*=UTF-8''";
  for (unsigned char c : name) {
    // strchr also finds the terminating zero, so a zero byte would count as allowed here; names
    // come through OneLine, which leaves none.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("!#$&+-.^_`|~", c)) {
      out += char(c);
    } else {
      // Each byte is written by itself, so the two-byte "é" becomes "%C3%A9".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string RfcDate(time_t now) {
  // The names are fixed because mail dates are in English; strftime would follow the program's
  // locale.
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm local {};
  localtime_r(&now, &local);
  // In minutes east of UTC. An offset of -12600 seconds is -210 minutes and prints as "-0330". The
  // sign is printed apart from the hours, since half an hour west has zero hours and would lose
  // it.
  long offset = local.tm_gmtoff / 60;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday],
                local.tm_mday, months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return buffer;
}

// Gives 24 hexadecimal digits. The generator is shared and not made for concurrent use, so the
// lock covers both draws.
std::string RandomToken() {
  static std::mutex lock;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard guard(lock);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%016llx%08llx", static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng() & 0xFFFFFFFF));
  return buffer;
}

// One checked recipient: address is the bare form from BareAddress, while name is the caller's
// text and may still include an address.
struct Recipient {
  ULONG kind;
  std::string name;
  std::string address;
};

struct Attachment {
  std::string name;
  std::string bytes;
};

// Builds one header from the recipients of a single kind, each further one on a folded line of its
// own. With none of that kind it returns nothing, so no empty "Cc:" is written.
std::string AddressHeader(const char* field, const std::vector<Recipient>& recipients, ULONG kind) {
  std::string line;
  for (const Recipient& r : recipients) {
    if (r.kind != kind) continue;
    std::string one = r.address;
    std::string name = DisplayName(r.name);
    // The name is left out when it only repeats the address. Otherwise it is always encoded, even
    // in plain ASCII, so commas and quotes in it cannot split the address list.
    if (!name.empty() && name != r.address && BareAddress(name) != r.address)
      one = EncodedWords(name) + " <" + r.address + ">";
    line += line.empty() ? std::string(field) + ": " + one : ",\r\n " + one;
  }
  return line.empty() ? "" : line + "\r\n";
}

// Goes by the ending alone, without regard to case; the content is not looked at.
std::string ContentType(const std::string& name) {
  std::string lower = Lower(name);
  auto ends = [&](const char* ext) {
    size_t n = std::strlen(ext);
    return lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0;
  };
  if (ends(".pdf")) return "application/pdf";
  if (ends(".txt")) return "text/plain";
  if (ends(".htm") || ends(".html")) return "text/html";
  return "application/octet-stream";
}

std::string BuildMessage(const MailConfig& config, const std::vector<Recipient>& recipients, const std::string& subject,
                         const std::string& body, const std::vector<Attachment>& attachments) {
  // The bodies are base64, where "=" occurs only as final padding and "_" not at all, so no body
  // line can match this boundary.
  std::string boundary = "=_folinar_" + RandomToken();
  std::string m;
  m += "From: " + HeaderText(config.from) + "\r\n";
  m += AddressHeader("To", recipients, MAPI_TO);
  m += AddressHeader("Cc", recipients, MAPI_CC);
  // Blind copies are told to the server only, never written in the message.
  m += "Subject: " + HeaderText(subject) + "\r\n";
  m += "Date: " + RfcDate(std::time(nullptr)) + "\r\n";
  // fromAddress has exactly one "@", so this is everything after it.
  std::string domain = config.fromAddress.substr(config.fromAddress.find('@') + 1);
  m += "Message-ID: <" + RandomToken() + "@" + domain + ">\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "This is a message in MIME format.\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  m += Base64(body, true);
  for (const Attachment& a : attachments) {
    m += "--" + boundary + "\r\n";
    m += "Content-Type: " + ContentType(a.name) + "; " + FileNameParameter("name", a.name) + "\r\n";
    m += "Content-Disposition: attachment; " + FileNameParameter("filename", a.name) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += Base64(a.bytes, true);
  }
  // The two closing dashes mark the end of the last part; without them a reader may take the
  // message as cut short.
  m += "--" + boundary + "--\r\n";
  return m;
}

// Written to a temporary name and renamed to ".eml" once whole, so that a
// reader of the outbox never meets half a message.
ULONG WriteToOutbox(const MailConfig& config, const std::string& message) {
  if (!win::MakeFolders(config.outbox))
    return Failed(MAPI_E_FAILURE, "the outbox folder " + config.outbox + " could not be made");
  char stamp[32];
  time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The random part keeps two messages written within the same second apart.
  std::string base = config.outbox + "/Message-" + stamp + "-" + RandomToken().substr(0, 8);
  // Mode 0600 lets only the owner read the stored mail. The temporary file is in the same folder,
  // since a rename is atomic only within one file system.
  FileReplacement file(base + ".eml", 0600, base + ".tmp-XXXXXX");
  if (file.error() || !WriteAllToFd(file.fd(), message.data(), message.size()) || file.Commit() != 0)
    return Failed(MAPI_E_FAILURE, "the message could not be written to the outbox folder " + config.outbox);
  return SUCCESS_SUCCESS;
}

// The read position in a message that the caller owns; the string must outlive the transfer.
struct Upload {
  const std::string* data;
  size_t at = 0;
};

// libcurl calls this repeatedly and gets the next piece each time, at most size * count bytes.
// Once everything is handed over it returns 0, which tells libcurl that the upload is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  Upload* upload = static_cast<Upload*>(user);
  size_t n = std::min(size * count, upload->data->size() - upload->at);
  std::memcpy(buffer, upload->data->data() + upload->at, n);
  upload->at += n;
  return n;
}

// The host is pasted into the URL, so characters such as "/", "@" and "?", which would change the
// URL's meaning, are refused. Brackets and colons are allowed for IPv6 literals like "[::1]".
bool IsHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (unsigned char c : host)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

// libcurl and the two dozen libraries behind it (TLS, Kerberos, LDAP and
// more) are loaded when the first message goes out by SMTP, not by every
// program at start-up that never sends one.
struct CurlLibrary {
  CURLcode (*globalInit)(long);
  CURL* (*easyInit)();
  // The compiler sees only a variadic call and converts nothing, so numeric options must be passed
  // as long, hence the 1L and the casts in SendBySmtp.
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  void (*easyCleanup)(CURL*);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

// Loaded and set up once per process; nothing when the library is missing.
const CurlLibrary* Curl() {
  // The initializer of a function-local static runs once even when threads arrive together. This
  // also keeps curl_global_init to a single call, made before any handle exists.
  static const CurlLibrary* loaded = win::LoadLateTable<CurlLibrary>("libcurl.so.4", [](void* library, CurlLibrary& c) {
    if (!win::ResolveLate(library, "curl_global_init", c.globalInit) ||
        !win::ResolveLate(library, "curl_easy_init", c.easyInit) ||
        !win::ResolveLate(library, "curl_easy_setopt", c.easySetopt) ||
        !win::ResolveLate(library, "curl_easy_perform", c.easyPerform) ||
        !win::ResolveLate(library, "curl_easy_cleanup", c.easyCleanup) ||
        !win::ResolveLate(library, "curl_slist_append", c.slistAppend) ||
        !win::ResolveLate(library, "curl_slist_free_all", c.slistFreeAll))
      return false;
    c.globalInit(CURL_GLOBAL_DEFAULT);
    return true;
  });
  return loaded;
}

// The server's last refusal (a reply of 4xx or 5xx) as the transfer went:
// a line of its own words, cut to a reasonable length and without control
// characters, since they are shown and logged. Its goodbye after a refusal
// does not hide the refusal.
struct ServerAnswer {
  std::string refusal;
};

int KeepServerAnswer(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN || !data) return 0;
  // data is not zero-terminated, so its length comes from size. The cut at 512 bounds the copy
  // before the shorter cut below.
  std::string line(data, std::min<size_t>(size, 512));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (line.size() > 200) {
    line.resize(200);
    line += "...";
  }
  // A later refusal replaces an earlier one, but a "221" reply does not start with 4 or 5 and
  // leaves it in place.
  if (!line.empty() && (line[0] == '4' || line[0] == '5')) static_cast<ServerAnswer*>(user)->refusal = line;
  return 0;
}

// Sends one message over a connection of its own and blocks until the server has accepted or
// refused it, or the timeout has run out.
ULONG SendBySmtp(const MailConfig& config, const std::vector<Recipient>& recipients, const std::string& message) {
  const CurlLibrary* lib = Curl();
  if (!lib) return Failed(MAPI_E_FAILURE, "the mail library libcurl.so.4 could not be loaded");
  if (!IsHostName(config.server) || config.port <= 0 || config.port > 65535)
    return Failed(MAPI_E_FAILURE, "the mail server \"" + config.server + ":" + std::to_string(config.port) +
                                      "\" is no host name and port");
  CURL* curl = lib->easyInit();
  if (!curl) return Failed(MAPI_E_INSUFFICIENT_MEMORY, "out of memory");
  // The login goes into the address, not CURLOPT_USERNAME: libcurl looks in
  // ~/.netrc only for a user it did not get as an option, and the password
  // is never kept in the profile.
  std::string login;
  for (unsigned char c : config.user) {
    if (std::isalnum(c) || std::strchr("-._~", c)) {
      login += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      login += escaped;
    }
  }
  std::string url = (config.security == "ssl" ? "smtps://" : "smtp://") + (login.empty() ? "" : login + "@") +
                    config.server + ":" + std::to_string(config.port);
  std::string from = "<" + config.fromAddress + ">";
  curl_slist* rcpt = nullptr;
  // All kinds are listed, Bcc included. This is the only place where blind copies reach the
  // server, as the message text does not name them.
  for (const Recipient& r : recipients) rcpt = lib->slistAppend(rcpt, ("<" + r.address + ">").c_str());
  Upload upload{&message};
  lib->easySetopt(curl, CURLOPT_URL, url.c_str());
  lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // CURLUSESSL_ALL makes the transfer fail when the server offers no encryption, rather than carry
  // on in plain text. For "ssl" the smtps scheme encrypts from the start.
  if (config.security == "starttls") lib->easySetopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!login.empty()) lib->easySetopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
  lib->easySetopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps the pointer and does not copy the list, so it is freed only after the transfer.
  lib->easySetopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  lib->easySetopt(curl, CURLOPT_READFUNCTION, ReadUpload);
  lib->easySetopt(curl, CURLOPT_READDATA, &upload);
  lib->easySetopt(curl, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Connecting gets at most 30 seconds of the whole: with a timeout of 60 it is 30, with 10 it is
  // 10.
  lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(config.timeout, 30L));
  lib->easySetopt(curl, CURLOPT_TIMEOUT, config.timeout);
  // The server's answers and the transfer's error are kept to say why a
  // message did not go out.
  char error[CURL_ERROR_SIZE] = {};
  ServerAnswer answer;
  // The buffer and answer are written to during the transfer, so both must live until the handle
  // is cleaned up.
  lib->easySetopt(curl, CURLOPT_ERRORBUFFER, error);
  lib->easySetopt(curl, CURLOPT_DEBUGFUNCTION, KeepServerAnswer);
  lib->easySetopt(curl, CURLOPT_DEBUGDATA, &answer);
  // The debug function is called only in verbose mode. With it set, the trace goes there and not
  // to stderr.
  lib->easySetopt(curl, CURLOPT_VERBOSE, 1L);
  CURLcode result = lib->easyPerform(curl);
  lib->slistFreeAll(rcpt);
  lib->easyCleanup(curl);
  if (result == CURLE_OK) return SUCCESS_SUCCESS;
  error[CURL_ERROR_SIZE - 1] = 0;
  std::string why = "the mail server " + config.server + ":" + std::to_string(config.port);
  // A refusal carries the server's own words (a reply of 4xx or 5xx);
  // otherwise the transfer's error says what went wrong.
  if (!answer.refusal.empty()) why += " answered: " + answer.refusal;
  else why += ": " + (error[0] ? std::string(error) : "the transfer failed (error " + std::to_string(result) + ")");
  // A refused login has its own code, so a caller can tell it from other failures without reading
  // the text.
  return Failed(result == CURLE_LOGIN_DENIED ? MAPI_E_LOGIN_FAILURE : MAPI_E_FAILURE, why);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  struct stat st;
  // Folders, pipes and devices are refused before opening; opening a pipe could wait for ever for
  // a writer.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string BaseName(const std::string& path) {
  // Accepts both kinds of slash, and gives the whole text when there is none.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Review (MAPI_DIALOG) is a question to the person at the machine; the
// unattended answer, No, cancels the message.
bool ReviewAccepted(const std::string& subject, const std::vector<Recipient>& recipients,
                    const std::vector<Attachment>& attachments) {
  std::string text = "Send this message?\n\nSubject: " + subject + "\nTo:";
  for (const Recipient& r : recipients)
    if (r.kind != MAPI_BCC) text += " " + r.address;
  text += "\nAttachments: " + std::to_string(attachments.size());
  return MessageBoxA(nullptr, text.c_str(), "Send Mail", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Checks everything before anything goes out: recipients first, then the attachments, read whole
// into memory, then the optional question, and last the delivery. Any failure returns at once, so
// a message goes out complete or not at all. The session and window arguments are ignored.
ULONG SendMailImpl(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  // Clears the text of an earlier failure, so that LastMailError is empty after a success.
  Failed(SUCCESS_SUCCESS, "");
  if (!message) return Failed(MAPI_E_INVALID_MESSAGE, "there is no message");
  std::vector<Recipient> recipients;
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    // The three kinds have consecutive values from MAPI_TO to MAPI_BCC, so two comparisons cover
    // them; the originator's class, 0, is refused.
    if (r.ulRecipClass < MAPI_TO || r.ulRecipClass > MAPI_BCC)
      return Failed(MAPI_E_BAD_RECIPTYPE, "a recipient is neither To, Cc nor Bcc");
    const char* given = r.lpszAddress && *r.lpszAddress ? r.lpszAddress : r.lpszName ? r.lpszName : "";
    std::string address = BareAddress(given);
    if (address.empty()) return Failed(MAPI_E_INVALID_RECIPS, "\"" + OneLine(given) + "\" is no e-mail address");
    recipients.push_back({r.ulRecipClass, OneLine(r.lpszName), address});
  }
  if (recipients.empty()) return Failed(MAPI_E_INVALID_RECIPS, "the message has no recipient");
  std::vector<Attachment> attachments;
  for (ULONG i = 0; message->lpFiles && i < message->nFileCount; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    if (!f.lpszPathName) return Failed(MAPI_E_ATTACHMENT_NOT_FOUND, "an attachment has no file");
    std::string path = FsPathFromWin(f.lpszPathName);
    Attachment a;
    // The temporary from BaseName lives until the end of this statement, and OneLine has made its
    // copy by then.
    a.name = OneLine(f.lpszFileName && *f.lpszFileName ? f.lpszFileName : BaseName(path).c_str());
    if (!ReadWholeFile(path, a.bytes))
      return Failed(MAPI_E_ATTACHMENT_NOT_FOUND, "the attachment " + path + " cannot be read");
    attachments.push_back(std::move(a));
  }
  std::string subject = OneLine(message->lpszSubject);
  // Read anew for each message, not kept between sends.
  MailConfig config = ReadConfig();
  if ((flags & MAPI_DIALOG) && !ReviewAccepted(subject, recipients, attachments))
    return Failed(MAPI_USER_ABORT, "the message was not sent: \"Send this message?\" was answered No");
  std::string text =
      BuildMessage(config, recipients, subject, message->lpszNoteText ? message->lpszNoteText : "", attachments);
  return config.server.empty() ? WriteToOutbox(config, text) : SendBySmtp(config, recipients, text);
}

// One block holds the record and its two texts, so MAPIFreeBuffer frees it
// with one call.
ULONG ResolveNameImpl(LHANDLE, ULONG_PTR, LPSTR name, FLAGS, ULONG, lpMapiRecipDesc* recipient) {
  if (!recipient) return MAPI_E_FAILURE;
  *recipient = nullptr;
  // A purely textual check: no address book is consulted, so a name without an address is unknown.
  // A null name gives an empty address and returns below, so DisplayName always gets a real
  // string.
  std::string address = BareAddress(name ? name : "");
  if (address.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
  std::string display = DisplayName(name);
  std::string smtp = "SMTP:" + address;
  size_t bytes = sizeof(MapiRecipDesc) + display.size() + 1 + smtp.size() + 1;
  // calloc also zeroes the fields that are not set below.
  char* block = static_cast<char*>(std::calloc(1, bytes));
  if (!block) return MAPI_E_INSUFFICIENT_MEMORY;
  auto* record = reinterpret_cast<MapiRecipDesc*>(block);
  char* texts = block + sizeof(MapiRecipDesc);
  std::memcpy(texts, display.c_str(), display.size() + 1);
  record->lpszName = texts;
  texts += display.size() + 1;
  std::memcpy(texts, smtp.c_str(), smtp.size() + 1);
  record->lpszAddress = texts;
  record->ulRecipClass = MAPI_TO;
  *recipient = record;
  return SUCCESS_SUCCESS;
}

// Must match the calloc in ResolveNameImpl. The texts lie inside that block and must not be freed
// separately; null is allowed.
ULONG FreeBufferImpl(LPVOID buffer) {
  std::free(buffer);
  return SUCCESS_SUCCESS;
}

// Nothing is opened, and the name and password are ignored. The session is always 1, and the other
// calls do not look at it.
ULONG LogonImpl(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  if (session) *session = 1;
  return SUCCESS_SUCCESS;
}

ULONG LogoffImpl(LHANDLE, ULONG_PTR, FLAGS, ULONG) { return SUCCESS_SUCCESS; }

// The constructor of the object below enters these functions under their MAPI names during static
// initialization. The casts drop the signatures, so the compiler cannot notice a function that no
// longer matches how its callers use it.
struct RegisterMapi {
  RegisterMapi() {
    win::RegisterBuiltinLibrary("MAPI32.DLL", {
                                                  {"MAPISendMail", reinterpret_cast<void*>(&SendMailImpl)},
                                                  {"MAPIResolveName", reinterpret_cast<void*>(&ResolveNameImpl)},
                                                  {"MAPIFreeBuffer", reinterpret_cast<void*>(&FreeBufferImpl)},
                                                  {"MAPILogon", reinterpret_cast<void*>(&LogonImpl)},
                                                  {"MAPILogoff", reinterpret_cast<void*>(&LogoffImpl)},
                                              });
  }
} registerMapi;

}  // namespace

namespace win {

// Returns a copy made under the lock, so a later send on another thread cannot change the text in
// the caller's hands. Name lookups do not affect it.
std::string LastMailError() {
  std::lock_guard<std::mutex> hold(gErrorLock);
  return gLastError;
}

}  // namespace win
