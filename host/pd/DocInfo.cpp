// Document facts: information dictionary, identifiers, version,
// permissions, the document's file, saving with parameters, and the
// translation between host text and PDF text.
#include <cstring>
#include <string>

#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "pd/Engine.h"
#include "win/Unicode.h"

namespace {

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

// Answers the full length; copies what fits.
ASInt32 CopyOut(const std::string& bytes, char* buffer, ASInt32 bufSize) {
  if (buffer && bufSize > 0) std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), bufSize));
  return static_cast<ASInt32>(bytes.size());
}

// The permission bits of the encryption dictionary that allow a request,
// any one of them sufficing; 0 when the request is always granted, -1 when
// the operation is unknown for the object.
int BitsFor(PDPermReqObj obj, PDPermReqOpr opr) {
  constexpr int print = 0x4, modify = 0x8, copy = 0x10, annots = 0x20, fill = 0x100, access = 0x200, assemble = 0x400,
                printHigh = 0x800;
  switch (obj) {
    case PDPermReqObjDoc:
      switch (opr) {
        case PDPermReqOprOpen:
        case PDPermReqOprFullSave: return 0;
        case PDPermReqOprCopy:
        case PDPermReqOprExport: return copy;
        case PDPermReqOprAccessible: return copy | access;
        case PDPermReqOprPrintHigh: return printHigh;
        case PDPermReqOprPrintLow: return print;
        case PDPermReqOprFillIn: return fill | annots;
        case PDPermReqOprAll:
        case PDPermReqOprSecure: return 0xFFFF;  // owner only
        case PDPermReqOprCreate:
        case PDPermReqOprDelete:
        case PDPermReqOprModify:
        case PDPermReqOprImport: return modify;
        default: return -1;
      }
    case PDPermReqObjPage:
      switch (opr) {
        case PDPermReqOprCopy: return copy;
        case PDPermReqOprAccessible: return copy | access;
        case PDPermReqOprCreate:
        case PDPermReqOprDelete:
        case PDPermReqOprRotate:
        case PDPermReqOprCrop:
        case PDPermReqOprInsert:
        case PDPermReqOprReplace:
        case PDPermReqOprReorder: return modify | assemble;
        case PDPermReqOprModify: return modify;
        case PDPermReqOprExtractPages: return copy;
        default: return -1;
      }
    case PDPermReqObjForm:
      switch (opr) {
        // Turning the form into page content (flattening) changes the
        // form and the annotations alike.
        case PDPermReqOprCopy: return modify | annots;
        case PDPermReqOprFillIn:
        case PDPermReqOprModify: return fill | annots;
        case PDPermReqOprCreate:
        case PDPermReqOprDelete: return annots;
        default: return -1;
      }
    case PDPermReqObjAnnot:
    case PDPermReqObjLink:
    case PDPermReqObjSignature: return annots;
    case PDPermReqObjBookmark:
    case PDPermReqObjThumbnail: return modify | assemble;
    default: return -2;
  }
}

}  // namespace

namespace hostimpl {

// Answers the value's length in bytes (0 when the key is absent) and copies
// as much of it as fits, with no terminator: text strings may hold zero
// bytes (UTF-16BE).
ASInt32 PDDocGetInfo(PDDoc doc, const char* infoKey, char* buffer, ASInt32 bufSize) {
  NeedDoc(doc);
  if (!infoKey || !*infoKey) host::Raise(genErrBadParm);
  std::string bytes;
  const char* data = nullptr;
  size_t len = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Info));
    pdf_obj* value = pdf_dict_gets(ctx, info, infoKey);
    if (pdf_is_string(ctx, value)) {
      data = pdf_to_str_buf(ctx, value);
      len = pdf_to_str_len(ctx, value);
    } else if (pdf_is_name(ctx, value)) {
      data = pdf_to_name(ctx, value);
      len = std::strlen(data);
    }
  });
  if (data) bytes.assign(data, len);
  return CopyOut(bytes, buffer, bufSize);
}

// Sets a string entry of the information dictionary, making the
// dictionary when the document has none.
void PDDocSetInfo(PDDoc doc, const char* infoKey, const char* buffer, ASInt32 nBytes) {
  NeedDoc(doc);
  if (!infoKey || !*infoKey || nBytes < 0 || (!buffer && nBytes)) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Info));
    if (!pdf_is_dict(ctx, info)) {
      info = pdf_add_new_dict(ctx, doc->doc, 8);
      // Adding the object may start a new xref section with a trailer of
      // its own: the entry goes into the trailer that is current now, or a
      // later call would not find the dictionary and make another.
      pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Info), info);
      info = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Info));
    }
    pdf_obj* key = pdf_new_name(ctx, infoKey);
    fz_try(ctx) { pdf_dict_put_drop(ctx, info, key, pdf_new_string(ctx, buffer ? buffer : "", nBytes)); }
    fz_always(ctx) { pdf_drop_obj(ctx, key); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

// An unencrypted document grants everything; an encrypted one what its
// permission bits allow (the engine has no owner state to consult).
PDPermReqStatus PDDocPermRequest(PDDoc doc, PDPermReqObj reqObj, PDPermReqOpr reqOpr, void*) {
  NeedDoc(doc);
  int bits = BitsFor(reqObj, reqOpr);
  if (bits == -2) return PDPermReqUnknownObject;
  if (bits == -1) return PDPermReqUnknownOperation;
  if (bits == 0 || !doc->doc->crypt || doc->authorized == 4) return PDPermReqGranted;
  int p = pdf_document_permissions(host::Engine(), doc->doc);
  if (bits == 0xFFFF) return PDPermReqDenied;
  return (p & bits) ? PDPermReqGranted : PDPermReqDenied;
}

ASInt32 PDDocGetID(PDDoc doc, ASInt32 nElemNum, ASUns8* buffer, ASInt32 bufferSize) {
  NeedDoc(doc);
  if (nElemNum < 0 || nElemNum > 1) host::Raise(genErrBadParm);
  std::string bytes;
  const char* data = nullptr;
  size_t len = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* id = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(ID)), nElemNum);
    if (pdf_is_string(ctx, id)) {
      data = pdf_to_str_buf(ctx, id);
      len = pdf_to_str_len(ctx, id);
    }
  });
  if (data) bytes.assign(data, len);
  return CopyOut(bytes, reinterpret_cast<char*>(buffer), bufferSize);
}

void PDDocGetVersion(PDDoc doc, ASInt16* majorP, ASInt16* minorP) {
  NeedDoc(doc);
  int v = pdf_version(host::Engine(), doc->doc);
  if (majorP) *majorP = static_cast<ASInt16>(v / 10);
  if (minorP) *minorP = static_cast<ASInt16>(v % 10);
}

// The second save-flags word has no engine counterpart and is accepted as
// it comes.
void PDDocSaveWithParams(PDDoc doc, PDDocSaveParams params) {
  NeedDoc(doc);
  if (!params || params->size < offsetof(PDDocSaveParamsRec, saveFlags2)) host::Raise(genErrBadParm);
  host::SaveDocument(doc, params->saveFlags, params->newPath, params->major, params->minor);
}

// Writes the document to another file and leaves it attached to its own:
// with the changes made so far (a full save as a copy), or as the bytes of
// its file.
void PDDocCopyToFile(PDDoc doc, PDDocCopyParams params) {
  NeedDoc(doc);
  if (!params || params->size < offsetof(PDDocCopyParamsRec, saveChanges) || !params->newPath)
    host::Raise(genErrBadParm);
  if (params->saveChanges || doc->path.empty()) {
    host::SaveDocument(doc, PDSaveFull | PDSaveCopy, params->newPath, 0, 0);
    return;
  }
  host::CopyDocumentFile(doc, host::PathOf(params->newPath));
}

// The file the document was opened from (or last saved to), opened for
// reading on first use and closed with the document; 0 for a document that
// has no file yet.
ASFile PDDocGetFile(PDDoc doc) {
  NeedDoc(doc);
  if (doc->path.empty()) return 0;
  if (doc->file && doc->filePath == doc->path) return doc->file;
  if (doc->file) ASFileClose(doc->file);
  doc->file = 0;
  ASPathName path = host::MakePath(doc->path);
  ASFile file = 0;
  ASErrorCode error = ASFileSysOpenFile(host::DefaultFileSys(), path, ASFILE_READ, &file);
  ASFileSysReleasePath(host::DefaultFileSys(), path);
  if (error) host::Raise(error);
  doc->file = file;
  doc->filePath = doc->path;
  return file;
}

// Kept for the callers that mark a document they built as finished; the
// value changes nothing the engine writes.
void PDDocSetCreatedState(PDDoc doc, ASInt32 value) { NeedDoc(doc)->createdState = value; }

// Host text (UTF-8) to PDF text. With useUnicode, text that
// PDFDocEncoding cannot hold becomes UTF-16BE with a byte-order mark;
// without it such characters become "?". Answers the translated length and
// copies what fits.
ASInt32 PDXlateToPDFDocEncEx(ASBool useUnicode, const char* hostStr, ASInt32 hostLen, char* pdStr, ASInt32 pdSize) {
  if (hostLen < 0 || (!hostStr && hostLen)) host::Raise(genErrBadParm);
  std::u16string units = host::Utf8ToUtf16(std::string_view(hostStr ? hostStr : "", hostLen));
  std::string bytes;
  auto pdText = [](const std::u16string& u) {
    ASText t = ASTextFromSizedUnicode(u.data(), kUTF16HostEndian, static_cast<ASTArraySize>(u.size() * 2));
    ASTArraySize n = 0;
    char* copy = ASTextGetPDTextCopy(t, &n);
    std::string out(copy, n);
    ASfree(copy);
    ASTextDestroy(t);
    return out;
  };
  bytes = pdText(units);
  if (!useUnicode && bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    bytes.clear();
    for (size_t i = 0; i < units.size(); ++i) {
      size_t n = win::unicode::DecodeUtf16(units, i).units;
      std::string one = pdText(units.substr(i, n));
      i += n - 1;
      bool wide =
          one.size() >= 2 && static_cast<unsigned char>(one[0]) == 0xFE && static_cast<unsigned char>(one[1]) == 0xFF;
      bytes += wide ? std::string("?") : one;
    }
  }
  return CopyOut(bytes, pdStr, pdSize);
}

// PDF text (PDFDocEncoding, or Unicode after its byte-order mark) to host
// text (UTF-8). Answers the translated length and copies what fits.
ASInt32 PDXlateToHostEx(const char* pdStr, ASInt32 pdLen, char* hostStr, ASInt32 hostSize) {
  if (pdLen < 0 || (!pdStr && pdLen)) host::Raise(genErrBadParm);
  ASText t = ASTextFromSizedPDText(pdStr ? pdStr : "", pdLen);
  std::string bytes = host::TextToUtf8(t);
  ASTextDestroy(t);
  return CopyOut(bytes, hostStr, hostSize);
}

}  // namespace hostimpl
