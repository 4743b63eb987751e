// The one regular-expression type of the plug-in, over PCRE 8.x.
//
// Narrow patterns and texts are matched byte by byte; wide ones are turned
// into UTF-8 and matched in PCRE's UTF-8 mode, with positions counted in
// characters (code points) of that form. A pattern that begins with "!"
// inverts what Match and MatchW answer.
//
// Only the operations the shared utilities use so far are here: compiling,
// matching, group capture and replace-all; the search, find-all and query
// forms join them with the page-search code.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

struct real_pcre;

class CRegularExpression {
public:
    CRegularExpression() = default;
    CRegularExpression(const CRegularExpression&) = delete;
    CRegularExpression& operator=(const CRegularExpression&) = delete;
    virtual ~CRegularExpression();

    bool Compile(LPCSTR pattern, int options);
    bool CompileW(LPCWSTR pattern, int options);
    bool CompileNoCase(LPCSTR pattern);
    bool CompileNoCaseW(LPCWSTR pattern);

    bool Match(LPCSTR text, int execOptions) const;
    bool MatchW(LPCWSTR text, int execOptions) const;

    // One match from a start character; start and length in characters.
    bool FindNextW(LPCWSTR text, int startChar, int execOptions, int& outStart, int& outLength,
                   CStringW& outText) const;
    bool FindW(LPCWSTR text, int startChar, int execOptions, int& outStart, int& outLength) const;

    // Group 0 is the whole match.
    bool GetGroupW(LPCWSTR text, int execOptions, int group, CStringW& out) const;
    bool GetGroupFromW(LPCWSTR text, int startChar, int execOptions, int group, CStringW& out) const;
    // Every group from 1 on that captured text, empty ones left out.
    bool GetGroupsW(LPCWSTR text, int execOptions, CStringArrayW& out) const;

    // Replaces every match by the template ("\1".."\9" groups, "\1>" upper
    // case, "\1<" lower case, "\n", "\r", "\t", "\\").
    bool ReplaceW(LPCWSTR templ, LPCWSTR text, CStringW& out) const;
    int ExpandTemplateEscape(char16_t escape, char16_t next, LPCWSTR text, CStringW& result,
                             int startChar, int execOptions) const;

    bool IsCompiled() const { return m_regex != nullptr; }
    const CStringW& GetPattern() const { return m_pattern; }
    const CStringA& GetErrorText() const { return m_error; }

    bool Negate = false;
    bool EscapeCommas = false;

private:
    bool CompileUtf8(const char* pattern, int options);
    void Release();
    // Runs one exec on UTF-8 bytes; the result of pcre_exec.
    int Exec(const std::string& subject, int startByte, int execOptions, int* ovector) const;

    real_pcre* m_regex = nullptr;
    CStringW m_pattern;
    CStringA m_error;
};

// Number of bytes taken by the first n characters of UTF-8 text, and the
// number of characters that begin within its first n bytes; both stop at a
// zero byte.
int Utf8CharsToBytes(const char* bytes, int n);
int Utf8BytesToChars(const char* bytes, int n);
