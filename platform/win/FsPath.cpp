#include "win/FsPath.h"

#include <string_view>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string FsPathFromWin(const char* utf8) { return FsPathFromWin(std::string(utf8 ? utf8 : "")); }

std::string FsPathFromWin(const CStringA& path) { return FsPathFromWin(path.GetStdString()); }

std::string FsPathFromWin(const CStringW& path) { return FsPathFromWin(ToUtf8(path.GetStdString())); }

std::string FsPathFromWin(const std::string& utf8)
{
    std::string path(utf8);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }

    std::string_view rest(path);
    bool unc = false;
    if (StartsWith(rest, "//?/UNC/")) {
        rest.remove_prefix(8);
        unc = true;
    } else if (StartsWith(rest, "//?/")) {
        rest.remove_prefix(4);
    } else if (StartsWith(rest, "//")) {
        rest.remove_prefix(2);
        unc = true;
    }

    std::string out = unc ? "//" : "";
    if (!unc && rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
        rest.remove_prefix(2);
        if (rest.empty())
            return "/";
    }
    for (char c : rest) {
        // Skip a separator that follows one (or follows the UNC "//").
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    return out;
}

CStringA WinPathFromFs(const std::string& path) { return CStringA(path); }
