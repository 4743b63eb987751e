/*
 * Defines a script object named Metadata from one record and runs it, together with the caller's
 * script, on the document at the record's path. AddLine passes each name and value through
 * EscapeScriptString, so their text cannot end the quoted string early. The document is then saved
 * to the same path and closed.
 */
#include "portfolio/MetadataScript.h"

#include "document/AcrobatDoc.h"
#include "document/HostBatchCommands.h"
#include "portfolio/PortfolioExtractor.h"

namespace {

void AddLine(CStringW& script, const CStringW& name, const CStringW& value) {
  script += u"Metadata['" + EscapeScriptString(name) + u"']='" + EscapeScriptString(value) + u"';\n";
}

}  // namespace

CStringW EscapeScriptString(const CStringW& text) {
  CStringW out;
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'\'': out += u"\\'"; break;
      // CR and LF are escaped one by one, so a CRLF pair becomes two \n.
      case u'\n':
      case u'\r': out += u"\\n"; break;
      // A line or paragraph separator would end the string too.
      case 0x2028: out += u"\\u2028"; break;
      case 0x2029: out += u"\\u2029"; break;
      default: out += c;
    }
  }
  return out;
}

CStringW BuildMetadataScript(const CEmbeddedFileInfo& record, const CStringArrayW& columns) {
  CStringW script = u"var Metadata = new Object();\n";
  for (INT_PTR i = 0; i < columns.GetSize(); ++i) AddLine(script, columns[i], record.GetFieldValue(columns[i]));
  // These lines follow the columns, so a column with the same name, such as MD5, is overwritten by
  // the value set here.
  AddLine(script, u"Document ID", record.DocumentID);
  CStringW count;
  count.Format(u"%d", static_cast<int>(record.Attachments.GetSize()));
  AddLine(script, u"Attachments", count);
  AddLine(script, u"MD5", record.MD5);
  AddLine(script, u"Description", record.Description);
  AddLine(script, u"Parent Document", record.GetFieldValue(u"Parent Document"));
  AddLine(script, u"Original Filename", record.FileName);
  return script;
}

bool AddMetadataByScript(CPortfolioExtractor&, const CEmbeddedFileInfo& record, const CStringArrayW& columns,
                         const CStringW& script) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(record.Path)) return false;
  // The definitions come first because the script may read Metadata as soon as it starts.
  CStringW text = BuildMetadataScript(record, columns) + script;
  // Errors of the user's script are the script's business: the file is
  // saved all the same.
  RunJavaScript(doc, text);
  bool saved = doc.SaveToPath(record.Path, false);
  doc.Close();
  return saved;
}
