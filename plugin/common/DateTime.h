// Conversions between the date forms the plug-in meets: PDF date strings,
// the host's time records, file times, dates typed or found in text (in
// the date order of the user's locale) and the texts written into reports
// and file names. Times are CTime values read and built in local time.
#pragma once

#include "ASTypes.h"
#include "base/CString.h"
#include "mfc/CTime.h"

int ClampInt(int value, int min, int max);
int ClampOrDefault(int value, int min, int max, int defaultValue);
double ClampDouble(double value, double min, double max);

// The user's date order: 0 month/day/year, 1 day/month/year, 2
// year/month/day; read once and again only when the locale changes.
int GetLocaleDateOrder();

// "D:" and 14 digits anywhere in the text.
bool ParsePdfDate(const CStringW& text);
// The local time of a PDF date with its fields limited; the default when
// the text holds none. True when the text held a PDF date.
bool PdfDateToTime(CTime& out, const CStringW& text, const CTime& defaultTime);
// The short date and the time of a PDF date, any year.
bool PdfDateToDisplayText(const CStringW& text, CStringW& out);
void FormatShortDate(CString& out, int year, int month, int day);
bool HostTimeRecToTime(const ASTimeRec& rec, CTime& out);
bool FormatPDFDate(int year, int month, int day, int hour, int minute, int second, CString& out);

// "a/b/c h:m:s" with the date parts in the user's order (see the source).
bool ParseDateTime(LPCWSTR text, CTime& out);
bool FormatDateText(LPCWSTR text, LPCWSTR pattern, CStringW& out);
// Types 1 to 11 pick a pattern; any other copies the text and is false.
bool ReformatDateText(LPCWSTR text, int type, CStringW& out);

// Creation (the birth time where the file system keeps one, otherwise the
// status-change time), last access and last write.
bool GetFileTimes(const CStringW& path, CTime& creation, CTime& lastAccess, CTime& lastWrite);
