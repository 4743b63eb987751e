/*
 * Compiles patterns with PCRE and runs them on UTF-8 copies of the text, for matching, finding,
 * group capture and replacing. PCRE reports byte offsets; the wide methods turn these into code
 * point counts, and ReplaceW turns those back into UTF-16 units. The compiled pattern is owned by
 * the object and replaced by the next compile, and each matching method tests for it before
 * calling Exec. Negate affects only Match and MatchW; finding, groups and replacing ignore it.
 */
#include "selection/RegularExpression.h"

#include <pcre.h>

#include <string>

namespace {

// 300 integers: at most 99 groups are reported, as the callers expect.
constexpr int kVectorSize = 300;

// Continuation bytes, like plain ASCII, count as length 1, so the callers move on even over
// malformed text.
int Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

CStringW WideFromBytes(const std::string& subject, int start, int end)
{
    return CStringW(FromUtf8(std::string_view(subject).substr(start, end - start)));
}

}  // namespace

// A sequence cut short ends at the first byte that is no continuation byte, so the walk never
// steps over the closing zero. For the bytes 61 C3 A9 62 and n 2 the result is 3.
int Utf8CharsToBytes(const char* bytes, int n)
{
    int pos = 0;
    for (int i = 0; i < n && bytes[pos] != 0; ++i) {
        int len = Utf8SequenceLength(static_cast<unsigned char>(bytes[pos]));
        int step = 1;
        while (step < len && (static_cast<unsigned char>(bytes[pos + step]) & 0xC0) == 0x80) ++step;
        pos += step;
    }
    return pos;
}

// A character that begins before byte n counts whole: in 61 C3 A9 62 both n 2 and n 3 give 2.
int Utf8BytesToChars(const char* bytes, int n)
{
    int chars = 0;
    int pos = 0;
    while (pos < n && bytes[pos] != 0) {
        ++chars;
        int len = Utf8SequenceLength(static_cast<unsigned char>(bytes[pos]));
        int step = 1;
        while (step < len && (static_cast<unsigned char>(bytes[pos + step]) & 0xC0) == 0x80) ++step;
        pos += step;
    }
    return chars;
}

CRegularExpression::~CRegularExpression()
{
    Release();
}

void CRegularExpression::Release()
{
    if (m_regex) pcre_free(m_regex);
    m_regex = nullptr;
    m_pattern.Empty();
}

// The old pattern is gone even when the new one fails, so after false the object is uncompiled and
// GetPattern is empty. The leading "!" is kept from PCRE but stays in the stored pattern.
bool CRegularExpression::CompileUtf8(const char* pattern, int options)
{
    Release();
    Negate = pattern[0] == '!';
    const char* body = Negate ? pattern + 1 : pattern;
    const char* error = nullptr;
    int offset = 0;
    m_regex = pcre_compile(body, options, &error, &offset, nullptr);
    if (!m_regex) {
        m_error = error ? error : "";
        return false;
    }
    m_pattern = CStringW(FromUtf8(pattern));
    return true;
}

bool CRegularExpression::Compile(LPCSTR pattern, int options)
{
    return CompileUtf8(pattern ? pattern : "", options | PCRE_MULTILINE);
}

// The pattern is converted before CompileUtf8 releases the old one. PCRE_MULTILINE lets "^" and
// "$" match at line breaks inside the text as well as at its ends.
bool CRegularExpression::CompileW(LPCWSTR pattern, int options)
{
    std::string utf8 = ToUtf8(pattern ? pattern : u"");
    return CompileUtf8(utf8.c_str(), options | PCRE_UTF8 | PCRE_MULTILINE);
}

bool CRegularExpression::CompileNoCase(LPCSTR pattern)
{
    return Compile(pattern, PCRE_CASELESS);
}

bool CRegularExpression::CompileNoCaseW(LPCWSTR pattern)
{
    return CompileW(pattern, PCRE_CASELESS);
}

// Needs a compiled pattern and a vector of kVectorSize integers. PCRE fills pairs of start and end
// offsets in the first two thirds, 100 pairs with group 0 included, and uses the rest as
// workspace. The result is negative for no match or an error, and 0 when the pattern has more
// groups than pairs.
int CRegularExpression::Exec(const std::string& subject, int startByte, int execOptions,
                             int* ovector) const
{
    return pcre_exec(m_regex, nullptr, subject.data(), static_cast<int>(subject.size()), startByte,
                     execOptions, ovector, kVectorSize);
}

bool CRegularExpression::Match(LPCSTR text, int execOptions) const
{
    // Without a compiled pattern the answer is false, whatever Negate says.
    if (!m_regex) return false;
    int ovector[kVectorSize];
    bool matched = Exec(text ? text : "", 0, execOptions, ovector) >= 0;
    return matched != Negate;
}

bool CRegularExpression::MatchW(LPCWSTR text, int execOptions) const
{
    if (!m_regex) return false;
    int ovector[kVectorSize];
    bool matched = Exec(ToUtf8(text ? text : u""), 0, execOptions, ovector) >= 0;
    return matched != Negate;
}

bool CRegularExpression::FindNextW(LPCWSTR text, int startChar, int execOptions, int& outStart,
                                   int& outLength, CStringW& outText) const
{
    outStart = -1;
    outLength = 0;
    outText.Empty();
    if (!m_regex || !text || !*text) return false;
    std::string subject = ToUtf8(text);
    // The start is converted to bytes because PCRE wants a byte offset on a character boundary.
    // Text before it stays visible to lookbehind and anchors, unlike in ReplaceW, which cuts it
    // off.
    int startByte = Utf8CharsToBytes(subject.c_str(), startChar);
    int ovector[kVectorSize];
    if (Exec(subject, startByte, execOptions, ovector) < 0) return false;
    // An empty match counts as none; ReplaceW relies on this, since each round must consume some
    // text.
    if (ovector[1] <= ovector[0]) return false;
    outText = WideFromBytes(subject, ovector[0], ovector[1]);
    outLength = Utf8BytesToChars(subject.c_str() + ovector[0], ovector[1] - ovector[0]);
    outStart = Utf8BytesToChars(subject.c_str(), ovector[0]);
    return true;
}

bool CRegularExpression::FindW(LPCWSTR text, int startChar, int execOptions, int& outStart,
                               int& outLength) const
{
    CStringW ignored;
    return FindNextW(text, startChar, execOptions, outStart, outLength, ignored);
}

bool CRegularExpression::GetGroupW(LPCWSTR text, int execOptions, int group, CStringW& out) const
{
    return GetGroupFromW(text, 0, execOptions, group, out);
}

// True says only that the pattern matched: a group that took no part, is empty or does not exist
// leaves out empty.
bool CRegularExpression::GetGroupFromW(LPCWSTR text, int startChar, int execOptions, int group,
                                       CStringW& out) const
{
    out.Empty();
    if (!m_regex || !text || !*text) return false;
    std::string subject = ToUtf8(text);
    int ovector[kVectorSize];
    int count = Exec(subject, Utf8CharsToBytes(subject.c_str(), startChar), execOptions, ovector);
    if (count < 0) return false;
    // 0 means the vector was too small for all groups, yet its 100 pairs are filled, so they can
    // be read.
    if (count == 0) count = 100;
    if (group >= 0 && group < count && group < kVectorSize / 3) {
        int start = ovector[2 * group];
        int end = ovector[2 * group + 1];
        if (start >= 0 && end > start) out = WideFromBytes(subject, start, end);
    }
    return true;
}

// Since empty groups are skipped, an index in out need not follow the group number: groups "a", ""
// and "c" give "a" at 0 and "c" at 1.
bool CRegularExpression::GetGroupsW(LPCWSTR text, int execOptions, CStringArrayW& out) const
{
    out.RemoveAll();
    if (!m_regex || !text || !*text) return false;
    std::string subject = ToUtf8(text);
    int ovector[kVectorSize];
    int count = Exec(subject, 0, execOptions, ovector);
    if (count < 0) return false;
    if (count == 0) count = kVectorSize / 3;
    for (int i = 1; i < count; ++i) {
        int start = ovector[2 * i];
        int end = ovector[2 * i + 1];
        if (start >= 0 && end > start) out.Add(WideFromBytes(subject, start, end));
    }
    return true;
}

// Appends one escape to result and returns the next state of ReplaceW's template loop: 0 for plain
// text, 1 for an escape character to come, 2 to skip the next character. A digit runs the match
// again on text, so startChar and execOptions must be those that found it. EscapeCommas touches
// only inserted group text, not commas of the template.
int CRegularExpression::ExpandTemplateEscape(char16_t escape, char16_t next, LPCWSTR text,
                                             CStringW& result, int startChar,
                                             int execOptions) const
{
    if (escape >= u'0' && escape <= u'9') {
        CStringW value;
        GetGroupFromW(text, startChar, execOptions, escape - u'0', value);
        if (next == u'>') value.MakeUpper();
        if (next == u'<') value.MakeLower();
        if (EscapeCommas) value.Replace(u",", u"&#44;");
        result += value;
        return (next == u'>' || next == u'<') ? 2 : 0;
    }
    switch (escape) {
        case u'n': result += u'\n'; break;
        case u'r': result += u'\r'; break;
        case u't': result += u'\t'; break;
        case u'\\': return 1;
        default: result += escape; break;
    }
    return 0;
}

// Without a match out is the unchanged text and the answer is false; it is also false when the
// replaced text is empty. With the pattern "^a" and the template "x", "aab" becomes "xxb", because
// "ab" is searched as a new text after the first replacement.
bool CRegularExpression::ReplaceW(LPCWSTR templ, LPCWSTR text, CStringW& out) const
{
    out = text;
    int start = 0;
    int length = 0;
    if (!m_regex || !FindW(text, 0, 0, start, length)) return false;

    // Each remaining piece of text is searched afresh, as if it stood alone,
    // so anchors such as "^" and "\A" apply to the start of every piece.
    std::u16string tmpl = templ ? templ : u"";
    // FindW has already refused a null text, so it can be copied here.
    std::u16string rest = text;
    std::u16string result;
    for (;;) {
        int startChar = 0;
        int lengthChars = 0;
        if (rest.empty() || !FindW(rest.c_str(), 0, 0, startChar, lengthChars)) {
            result += rest;
            break;
        }
        // Positions are counted in code points; map them back to UTF-16.
        std::string utf8 = ToUtf8(rest);
        // If one character outside the basic plane precedes "ab" and the match is "b", startChar
        // is 2, startByte 5 and startUnit 3, as that character takes four bytes but two UTF-16
        // units.
        int startByte = Utf8CharsToBytes(utf8.c_str(), startChar);
        int endByte = startByte + Utf8CharsToBytes(utf8.c_str() + startByte, lengthChars);
        size_t startUnit = FromUtf8(std::string_view(utf8).substr(0, startByte)).size();
        size_t endUnit = FromUtf8(std::string_view(utf8).substr(0, endByte)).size();

        CStringW expanded;
        int state = 0;
        // A lone backslash at the end of the template is dropped, since the loop ends in state 1.
        for (size_t i = 0; i < tmpl.size(); ++i) {
            char16_t c = tmpl[i];
            if (state == 0) {
                if (c == u'\\') state = 1;
                else expanded += c;
            } else if (state == 1) {
                if (c == u'\\') {
                    expanded += u'\\';
                    state = 0;
                } else {
                    char16_t next = i + 1 < tmpl.size() ? tmpl[i + 1] : u'\0';
                    state = ExpandTemplateEscape(c, next, rest.c_str(), expanded, 0, 0);
                }
            } else {
                // State 2: this is the ">" or "<" that ExpandTemplateEscape has already applied.
                state = 0;
            }
        }
        result += rest.substr(0, startUnit);
        result += expanded.GetStdString();
        rest.erase(0, endUnit);
    }
    out = CStringW(std::move(result));
    return !out.IsEmpty();
}
