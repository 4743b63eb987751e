// The process-wide language table: user-interface texts looked up by key
// ("IDS_..."), always with a fallback text, filled from "KEY=value" files
// beside the plug-in module.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

// Applies every line of one language file (UTF-8, the ANSI code page here);
// false when the file cannot be opened, the table then keeps what it has.
bool LoadLanguageTable(LPCWSTR path);
// Loads "LanguageTable.lan" and then "Folinar.lan" from the folder (the
// plug-in module's folder when none is given), so keys of the second file
// win. For each file that cannot be loaded the message the start-up shows
// is added to missingMessages; true when both were loaded.
bool LoadLanguageFiles(LPCWSTR folder, CStringArrayW& missingMessages);

// Keys are ASCII, as the files spell them; texts are kept wide.
void SetLangString(LPCSTR key, LPCWSTR text);
// The table's text, valid until the entry is replaced, or the fallback
// pointer itself.
LPCWSTR GetLangString(LPCSTR key, LPCWSTR fallback);
// Shows the text in a host alert note. The message-box layer will take
// this over once it stands.
void ShowLangAlert(LPCSTR key, LPCWSTR fallback = u"");
// The month's name from "IDS_MONTH_JAN" .. "IDS_MONTH_DEC" (empty fallback);
// "Unknown" for any other month.
CStringW& GetMonthName(CStringW& out, int month);

// Empties the table (for tests and a reload).
void ClearLanguageTable();
