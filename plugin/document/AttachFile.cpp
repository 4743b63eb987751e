// Attaching a file to a document: a file specification with the file's
// bytes in the document's "EmbeddedFiles" name tree, under "Doc" or the
// first free "Doc%d".
#include <string>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "document/AcrobatDoc.h"
#include "document/TextConversion.h"

namespace {

CosObj NewIndirectString(CosDoc doc, const CStringA& bytes) {
  return CosNewString(doc, true, bytes.GetString(), static_cast<ASTArraySize>(bytes.GetLength()));
}

// "F" holds the name in PDFDocEncoding (UTF-16BE where a character does not
// fit), as file specifications are read back; "UF" holds it as text.
CosObj NewFileNameString(CosDoc doc, const CStringW& name) {
  ASInt32 length = 0;
  char* pdText = HostStringToPDText(name, true, length);
  std::string bytes(pdText ? pdText : "", pdText ? static_cast<size_t>(length) : 0);
  if (pdText) ASfree(pdText);
  return CosNewString(doc, true, bytes.data(), static_cast<ASTArraySize>(bytes.size()));
}

CStringA FreeEntryKey(PDNameTree tree) {
  CStringA key = "Doc";
  for (int i = 1; NameTreeHasEntry(tree, key); ++i) key.Format("Doc%d", i);
  return key;
}

}  // namespace

bool CAcrobatDoc::AttachFileWithProperties(const CStringW& path, const CStringW* description,
                                           const CMapStringToStringW& properties) {
  if (!m_doc || RequestDocPermission(PDPermReqOprModify) != 0 || !FileExists(path)) return false;
  CosDoc cosDoc = GetCosDoc();
  CosObj stream = CreateEmbeddedFileStream(cosDoc, path);
  // A file that could not be read is not embedded as an empty one.
  if (CosObjGetType(stream) != CosStream) return false;
  CStringW name = ::GetFileName(path);
  bool attached = false;
  DURING
    ASAtom treeName = ASAtomFromString("EmbeddedFiles");
    PDNameTree tree = PDDocGetNameTree(m_doc, treeName);
    if (!PDNameTreeIsValid(tree)) tree = PDDocCreateNameTree(m_doc, treeName);
    if (PDNameTreeIsValid(tree)) {
      CosObj embedded = CosNewDict(cosDoc, true, 1);
      CosDictPutKeyString(embedded, "F", stream);
      CosObj spec = CosNewDict(cosDoc, true, 6);
      CosDictPutKeyString(spec, "Type", CosNewName(cosDoc, false, ASAtomFromString("Filespec")));
      CosDictPutKeyString(spec, "EF", embedded);
      CosObj key = NewIndirectString(cosDoc, FreeEntryKey(tree));
      CosDictPutKeyString(spec, "F", NewFileNameString(cosDoc, name));
      CosDictPutKeyString(spec, "UF", NewCosTextString(cosDoc, name));
      if (description) CosDictPutKeyString(spec, "Desc", NewCosTextString(cosDoc, *description));
      if (!properties.IsEmpty()) {
        CosObj item = CosNewDict(cosDoc, true, static_cast<ASTArraySize>(properties.GetCount()));
        POSITION pos = properties.GetStartPosition();
        while (pos) {
          CStringW field, value;
          properties.GetNextAssoc(pos, field, value);
          CosDictPut(item, ASAtomFromString(ToNarrow(field)), NewCosTextString(cosDoc, value));
        }
        CosDictPutKeyString(spec, "CI", item);
      }
      PDNameTreePut(tree, key, spec);
      attached = true;
    }
    HANDLER
    attached = false;
  END_HANDLER
  return attached;
}

bool CAcrobatDoc::AttachFile(const CStringW& path, const CStringW& description) {
  CMapStringToStringW none;
  return AttachFileWithProperties(path, description.IsEmpty() ? nullptr : &description, none);
}
