// Actions and destinations: creating "GoTo" and "GoToR" actions, reading
// where an action leads, re-pointing file links, "Next" chains, and the
// change of a destination's fit type.
#include "document/AcrobatAction.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/FilePathPatterns.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/StringUtils.h"
#include "document/NamedDestinations.h"
#include "document/TextConversion.h"

namespace {

// The order follows the kAction numbers, each index one less than its number: "GoToR" at index 1
// is kActionGoToR, 2. GetActionType and GetActionTypeAtom both rely on this, so a name may not be
// moved or inserted without changing the enum. "ResetForm" is not in the table; GetActionType
// tests for it separately.
const char* const kActionNames[] = {"GoTo", "GoToR", "Launch",     "Thread",     "Sound", "Movie",
                                    "URI",  "Hide",  "ImportData", "JavaScript", "Named", "GoToE"};

// The null atom is ruled out before its text is asked for, so an action without a subtype matches
// no name.
bool IsAtomText(ASAtom atom, const char* text) {
  return atom != ASAtomNull && std::strcmp(ASAtomGetString(atom), text) == 0;
}

// The subtypes for which GetDestAttributes reads a destination.
bool IsDestAction(ASAtom subtype) {
  return IsAtomText(subtype, "GoTo") || IsAtomText(subtype, "GoToR") || IsAtomText(subtype, "GoToE");
}

// An invalid action and an action object that is not a dictionary both give the null object, so
// callers need a single IsNull test before they look up a key.
CosObj ActionDict(PDAction action) {
  if (!PDActionIsValid(action)) return CosNewNull();
  CosObj obj = PDActionGetCosObj(action);
  return CosObjGetType(obj) == CosDict ? obj : CosNewNull();
}

bool IsNull(CosObj obj) { return CosObjGetType(obj) == CosNull; }

// A coordinate for a destination array: the undefined marker is written as
// null (the viewer keeps its current value), never as the number -32768.
CosObj FixedOrNull(CosDoc doc, ASFixed value) {
  return value == PDViewDestNULL ? CosNewNull() : CosNewFixed(doc, false, value);
}

// The host path of the document's own file, or NULL.
ASPathName AcquireDocFilePath(PDDoc doc) {
  // The path name is acquired, so the caller must release it; the callers here do so by putting it
  // in a HostPath. A null document and a document without a file both give null, which then means
  // "no base".
  ASFile file = doc ? PDDocGetFile(doc) : 0;
  return file ? ASFileAcquirePathName(file) : nullptr;
}

// The text is taken as a device-independent path and, where a base is given, resolved against it.
// The caller owns the result.
ASPathName PathFromDIText(const CStringW& text, ASPathName base) {
  HostText t(text);
  return ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("DIPathWithASText"), t.Get(), base);
}

}  // namespace

// ---- lifetime and basic queries ----

CAcrobatAction::CAcrobatAction() : m_action(CosNewNull()), m_doc(nullptr) {}

CAcrobatAction::~CAcrobatAction() = default;

bool CAcrobatAction::IsValid() { return PDActionIsValid(m_action) != 0; }

ASAtom CAcrobatAction::GetSubtype() { return PDActionGetSubtype(m_action); }

CosDoc CAcrobatAction::GetCosDoc() { return CosObjGetDoc(PDActionGetCosObj(m_action)); }

// The lookup runs once and its result is kept in m_doc. When the host raises, m_doc stays null and
// the next call tries again.
PDDoc CAcrobatAction::GetDoc() {
  if (m_doc) return m_doc;
  DURING
    m_doc = PDDocFromCosDoc(GetCosDoc());
    HANDLER
    m_doc = nullptr;
  END_HANDLER
  return m_doc;
}

// The result is set to null first, so a null key, a missing entry and an action without a
// dictionary look alike to the caller, who only has to test the type of the result.
void CAcrobatAction::GetEntry(CosObj& out, const char* key) {
  out = CosNewNull();
  if (!key) return;
  CosObj obj = PDActionGetCosObj(m_action);
  if (IsNull(obj) || CosObjGetType(obj) != CosDict) return;
  out = CosDictGet(obj, ASAtomFromString(key));
}

bool CAcrobatAction::PutEntry(const char* key, CosObj value) {
  if (!key) return false;
  CosObj obj = PDActionGetCosObj(m_action);
  if (IsNull(obj) || CosObjGetType(obj) != CosDict) return false;
  CosDictPut(obj, ASAtomFromString(key), value);
  return true;
}

// Returns the table index plus one: "URI" is found at i = 6 and gives 7, kActionURI. A subtype in
// neither the table nor the extra test gives 0.
int GetActionType(CAcrobatAction& action) {
  ASAtom subtype = action.GetSubtype();
  for (int i = 0; i < 12; ++i)
    if (IsAtomText(subtype, kActionNames[i])) return i + 1;
  if (IsAtomText(subtype, "ResetForm")) return kActionResetForm;
  return 0;
}

// The reverse of the table lookup for 1 to 12 only. Any other number, 13 for kActionResetForm
// included, gives "GoTo".
ASAtom GetActionTypeAtom(int type) {
  if (type >= 1 && type <= 12) return ASAtomFromString(kActionNames[type - 1]);
  return ASAtomFromString("GoTo");
}

// ---- creating ----

PDViewDestination MakeViewDestination(PDDoc doc, int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom) {
  // The page is needed only while the destination is built; HostPage holds it until the function
  // returns.
  HostPage pdPage(PDDocAcquirePage(doc, page));
  PDViewDestination dest = PDViewDestCreate(doc, pdPage.get(), fit, &rect, zoom, 0);
  CosObj array = PDViewDestGetCosObj(dest);
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  int n = CosArrayLength(array);
  // The array the host made is corrected in place. Slot 0 is the page, slot 1 the fit name and the
  // coordinates start at slot 2, so the length is checked before a slot is written. The vertical
  // fits take only the left edge, the horizontal ones only the top. Fits not named here keep what
  // PDViewDestCreate wrote.
  if ((IsAtomText(fit, "FitV") || IsAtomText(fit, "FitBV")) && n > 2) {
    CosArrayPut(array, 2, FixedOrNull(cosDoc, rect.left));
  } else if ((IsAtomText(fit, "FitH") || IsAtomText(fit, "FitBH")) && n > 2) {
    CosArrayPut(array, 2, FixedOrNull(cosDoc, rect.top));
  } else if (IsAtomText(fit, "XYZ") && n == 5) {
    // An "XYZ" array has five slots: page, name, left, top, zoom. With left undefined, top 792 and
    // zoom 1 it ends as [page /XYZ null 792 1].
    CosArrayPut(array, 2, FixedOrNull(cosDoc, rect.left));
    CosArrayPut(array, 3, FixedOrNull(cosDoc, rect.top));
    CosArrayPut(array, 4, FixedOrNull(cosDoc, zoom));
  }
  return dest;
}

// The document is passed twice because the action and its destination lie in the same one. Nothing
// is caught here: a host exception, for instance over the page number, goes on to the caller.
bool CAcrobatAction::CreateGoTo(PDDoc doc, int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom) {
  m_doc = doc;
  PDViewDestination dest = MakeViewDestination(doc, page, fit, rect, zoom);
  m_action = PDActionNewFromDest(doc, dest, doc);
  return true;
}

// m_doc and m_action must both be set before SetDestName, which takes the Cos document from the
// first and writes "D" into the second.
bool CAcrobatAction::CreateGoToNamed(PDDoc doc, const CStringW& name) {
  m_doc = doc;
  m_action = PDActionNew(doc, ASAtomFromString("GoTo"));
  return SetDestName(name);
}

PDAction NewActionFromFileSpec(PDDoc doc, int type, PDFileSpec fileSpec) {
  return PDActionNewFromFileSpec(doc, GetActionTypeAtom(type), fileSpec);
}

// Steps shared by the "GoToR" creators: the host paths of the target (and
// of its base), the file specification relative to the base, the action.
bool CAcrobatAction::CreateGoToRCommon(PDDoc doc, const CStringW* basePath, bool baseIsDocFile,
                                       const CStringW& targetPath) {
  // m_doc is replaced even when the steps below fail, while m_action changes only on success.
  m_doc = doc;
  CStringW target = targetPath;
  CollapseDoubleSlashes(target);
  ASFileSys fileSys = ASGetDefaultFileSys();
  HostPath base;
  // An explicit base path wins over the document's own file. With neither, base stays empty and
  // the target is turned into a path without one.
  if (basePath) {
    CStringW b = *basePath;
    CollapseDoubleSlashes(b);
    base = HostPath(fileSys, PathFromDIText(b, nullptr));
  } else if (baseIsDocFile) {
    base = HostPath(fileSys, AcquireDocFilePath(doc));
  }
  // Starting from the null object lets the one validity test below also catch a target for which
  // no host path could be made.
  PDFileSpec fileSpec = CosNewNull();
  {
    HostPath targetHost(fileSys, PathFromDIText(target, base.get()));
    if (targetHost) fileSpec = PDFileSpecNewFromASPath(doc, fileSys, targetHost.get(), base.get());
  }
  base.reset();
  if (!PDFileSpecIsValid(fileSpec)) return false;
  m_action = NewActionFromFileSpec(doc, kActionGoToR, fileSpec);
  return true;
}

// The result says whether the action is valid, not whether the name was stored: the return value
// of SetDestName is not looked at.
bool CAcrobatAction::CreateGoToRNamed(const CStringW& targetPath, PDDoc doc, const CStringW& name) {
  if (!CreateGoToRCommon(doc, nullptr, false, targetPath)) return false;
  SetDestName(name);
  return PDActionIsValid(m_action) != 0;
}

// As CreateGoToRNamed, but the file specification is written relative to basePath.
bool CAcrobatAction::CreateGoToRNamedFromBase(const CStringW& targetPath, const CStringW& basePath, PDDoc doc,
                                              const CStringW& name) {
  if (!CreateGoToRCommon(doc, &basePath, false, targetPath)) return false;
  SetDestName(name);
  return PDActionIsValid(m_action) != 0;
}

// Fit and coordinates come from dest and the page number from the page argument. If dest is not
// valid, no "D" is written, yet the action itself still counts as valid.
bool CAcrobatAction::CreateGoToRFromDest(const CStringW& targetPath, const CStringW& basePath, PDDoc doc,
                                         PDViewDestination dest, int page) {
  if (!CreateGoToRCommon(doc, &basePath, false, targetPath)) return false;
  SetRemoteDestFromDest(dest, page);
  return PDActionIsValid(m_action) != 0;
}

// The base is the file of doc itself. The name goes through SetDestNameText, so its form does not
// depend on the names doc holds, as it would with SetDestName.
bool CAcrobatAction::CreateGoToRNamedRelative(PDDoc doc, const CStringW& targetPath, const CStringW& name) {
  if (!doc) return false;
  if (!CreateGoToRCommon(doc, nullptr, true, targetPath)) return false;
  HostText text(name);
  SetDestNameText(text.Get());
  return PDActionIsValid(m_action) != 0;
}

bool CAcrobatAction::CreateGoToRToPage(PDDoc doc, const CStringW& targetPath, const CStringW& basePath, int page,
                                       ASAtom fit, const ASFixedRect& rect, ASFixed zoom) {
  if (!doc) return false;
  if (!CreateGoToRCommon(doc, &basePath, false, targetPath)) return false;
  // The target file is not opened, so a destination on page 0 of doc serves as a template for fit
  // and coordinates. SetRemoteDestFromDest then puts the real page number in its place. A doc
  // without pages has no page 0 to offer.
  PDViewDestination templ = MakeViewDestination(doc, 0, fit, rect, zoom);
  SetRemoteDestFromDest(templ, page);
  // Only the entries of the template were taken over into the action's own array, so the template
  // has to go.
  PDViewDestDestroy(templ);
  return PDActionIsValid(m_action) != 0;
}

PDAction DuplicateAction(PDAction action, bool deep) {
  // An invalid action comes back as it is, so the result is not always a new object.
  if (!PDActionIsValid(action)) return action;
  CosObj obj = PDActionGetCosObj(action);
  // The copy stays in the action's own document: pages, annotations and
  // fields the action refers to are referred to, never copied.
  return PDActionFromCosObj(CosObjCopy(obj, CosObjGetDoc(obj), deep));
}

// ---- reading ----

bool GetActionDestName(PDAction action, CStringW& name) {
  name.Empty();
  bool found = false;
  DURING
    CosObj obj = PDActionGetCosObj(action);
    CosType type = CosObjGetType(obj);
    // The object may be the destination's name itself, as a bare string, or a dictionary with the
    // name under "D". An explicit destination, whose "D" is an array, has no name and gives false.
    if (type == CosString) {
      found = CosStringOrNameToText(obj, name, false, false);
    } else if (type == CosDict) {
      CosObj d = CosDictGet(obj, ASAtomFromString("D"));
      CosType dt = CosObjGetType(d);
      if (dt == CosName || dt == CosString) found = CosStringOrNameToText(d, name, false, false);
    }
    HANDLER
    found = false;
  END_HANDLER
  return found;
}

// Needs m_doc to be set already, since GetDoc is not called here. On failure page is -1, and fit,
// rect and zoom may be unwritten.
bool CAcrobatAction::GetDestAttributes(int& page, ASAtom& fit, ASFixedRect& rect, ASFixed& zoom) {
  page = -1;
  if (!IsValid() || !m_doc) return false;
  ASAtom subtype = GetSubtype();
  if (!IsDestAction(subtype)) return false;
  bool ok = false;
  DURING
    PDViewDestination dest = PDActionGetDest(m_action);
    // Only a "GoTo" destination is resolved against the document. A name in "GoToR" or "GoToE"
    // belongs to another file, so looking it up here would miss it or find a different place.
    if (IsAtomText(subtype, "GoTo")) dest = PDViewDestResolve(dest, m_doc);
    if (PDViewDestIsValid(dest)) {
      ASInt32 p = -1;
      PDViewDestGetAttr(dest, &p, &fit, &rect, &zoom);
      page = p;
      ok = true;
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// The rectangle is read and dropped; the result means what it means in GetDestPageAndRect.
bool CAcrobatAction::GetDestPage(int& page) {
  ASFixedRect scratch;
  return GetDestPageAndRect(page, scratch);
}

// Takes the first number after the "=" that follows the property name: "this.pageNum = 4;
// this.zoom = 100;" gives 4. The script's number is zero-based, like the page numbers the host
// returns. Where no number follows, page is left unchanged.
bool ParsePageNumFromScript(const CStringA& script, int& page) {
  int at = script.Find("this.pageNum");
  if (at < 0) return false;
  int eq = script.Find('=', at);
  if (eq < 0) return false;
  int value = 0;
  if (std::sscanf(script.GetString() + eq + 1, "%d", &value) != 1) return false;
  page = value;
  return true;
}

bool GetCosNameOrString(CosObj obj, CStringA& text) {
  CosType type = CosObjGetType(obj);
  if (type == CosName) {
    text = ASAtomGetString(CosNameValue(obj));
    return true;
  }
  if (type == CosString) {
    // The string is taken by its length, since a UTF-16BE string holds zero bytes that would cut a
    // terminated copy short.
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    text = CStringA(bytes, n);
    return true;
  }
  return false;
}

bool CAcrobatAction::GetDestPageAndRect(int& page, ASFixedRect& rect) {
  page = -1;
  if (!IsValid()) return false;
  // Undefined edges are the starting value, so a branch that finds a page but no coordinates does
  // not leave stray numbers behind.
  rect = ASFixedRect{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
  ASAtom subtype = GetSubtype();
  bool ok = false;
  if (IsAtomText(subtype, "GoTo")) {
    DURING
      PDViewDestination dest = PDViewDestResolve(PDActionGetDest(m_action), m_doc ? m_doc : GetDoc());
      if (PDViewDestIsValid(dest)) {
        ASInt32 p = -1;
        PDViewDestGetAttr(dest, &p, nullptr, &rect, nullptr);
        page = p;
        ok = true;
      }
      HANDLER
      ok = false;
    END_HANDLER
    return ok;
  }
  // A script that sets the page counts as a jump. Only the page can be learned from it, so rect
  // stays undefined. A script stored as a stream is not read here and gives false.
  if (IsAtomText(subtype, "JavaScript")) {
    CosObj dict = ActionDict(m_action);
    if (IsNull(dict)) return false;
    CosObj js = CosDictGet(dict, ASAtomFromString("JS"));
    CStringA script;
    if (IsNull(js) || !GetCosNameOrString(js, script)) return false;
    return ParsePageNumFromScript(script, page);
  }
  // The destination is read without being resolved, because a name in it belongs to the other
  // file.
  if (IsAtomText(subtype, "GoToR")) {
    DURING
      ASInt32 p = -1;
      PDViewDestGetAttr(PDActionGetDest(m_action), &p, nullptr, &rect, nullptr);
      page = p;
      ok = true;
      HANDLER
      ok = false;
    END_HANDLER
    return ok;
  }
  // Other subtypes give true with page still -1, so a caller must test the page as well as the
  // result.
  return true;
}

bool CAcrobatAction::GetFileSpecText(CStringW& text) {
  text.Empty();
  CosObj f;
  GetEntry(f, "F");
  CosObj s = CosNewNull();
  CosType type = CosObjGetType(f);
  if (type == CosDict) {
    // The first entry present wins, in this order: with "DOS" and "UF" but no "F", the text comes
    // from "DOS". "F" may also be a plain string, which is then the path itself.
    for (const char* key : {"F", "DOS", "Mac", "Unix", "UF"}) {
      CosObj v = CosDictGet(f, ASAtomFromString(key));
      if (!IsNull(v)) {
        s = v;
        break;
      }
    }
    if (IsNull(s)) return false;
  } else if (type == CosString) {
    s = f;
  } else {
    return false;
  }
  HostText host;
  if (!host.HostTextSetFromCosString(s)) return false;
  text = CStringW(reinterpret_cast<const char16_t*>(host.HostTextGetWide()));
  return true;
}

bool CAcrobatAction::GetTargetFilePath(CStringW& path, CStringW& message) {
  path.Empty();
  message.Empty();
  if (!IsValid()) {
    message = u"No action specified.";
    return false;
  }
  ASAtom subtype = GetSubtype();
  // False with an empty message marks an action of a kind not handled here, as opposed to the two
  // failures that carry a text for the user.
  if (!IsAtomText(subtype, "GoToR") && !IsAtomText(subtype, "Launch")) return false;
  PDFileSpec fileSpec = PDActionGetFileSpec(m_action);
  if (!PDFileSpecIsValid(fileSpec)) {
    message = u"Destination file is not specified.";
    return false;
  }
  // A relative file specification is read against the folder of the document that holds the
  // action, so the document's own path serves as base.
  HostPath base(ASGetDefaultFileSys(), AcquireDocFilePath(m_doc ? m_doc : GetDoc()));
  HostPath target(ASGetDefaultFileSys(), PDFileSpecAcquireASPath(fileSpec, base.get()));
  if (target) {
    HostPathToString(target.get(), path);
  } else {
    // Without a host path, the path as stored is returned, in its device-independent form. The
    // first call, with no buffer, only asks for the length; for 9 bytes the buffer gets 11 and the
    // second call may use 10, which leaves room for the terminator.
    ASInt32 length = PDFileSpecGetDIPath(fileSpec, nullptr, 0);
    CStringA buffer;
    char* p = buffer.GetBuffer(length + 2);
    PDFileSpecGetDIPath(fileSpec, p, length + 1);
    buffer.ReleaseBuffer();
    path = ToWide(buffer);
  }
  return true;
}

// The mode has three states: 1 for true, 2 for false, 0 for no such entry. In the last case the
// result is false too. SetNewWindow takes the same numbers.
bool CAcrobatAction::GetNewWindow(int& mode) {
  mode = 0;
  if (!IsValid()) return false;
  CosObj v;
  GetEntry(v, "NewWindow");
  if (CosObjGetType(v) != CosBoolean) return false;
  mode = CosBooleanValue(v) ? 1 : 2;
  return true;
}

bool CAcrobatAction::GetJavaScript(CStringW& script, bool decode) {
  script.Empty();
  if (!IsValid() || !IsAtomText(GetSubtype(), "JavaScript")) return false;
  CosObj dict = ActionDict(m_action);
  if (IsNull(dict)) return false;
  CosObj js = CosDictGet(dict, ASAtomFromString("JS"));
  CosType type = CosObjGetType(js);
  // The script may be a string or, often when long, a stream; each needs its own reader.
  if (type == CosString) return CosStringOrNameToText(js, script, decode, false);
  if (type == CosStream) return CosStreamToText(js, script, decode, false);
  return false;
}

// The entry alone, without the document's base; GetURIWithBase adds that.
bool CAcrobatAction::GetURI(CStringW& uri) {
  uri.Empty();
  CosObj v;
  GetEntry(v, "URI");
  if (CosObjGetType(v) != CosString) return false;
  return CosStringOrNameToText(v, uri, false, false);
}

bool CAcrobatAction::GetURIWithBase(CStringW& uri) {
  uri.Empty();
  CosObj v;
  GetEntry(v, "URI");
  if (CosObjGetType(v) != CosString) return false;
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(v, &n);
  uri = ToWide(CStringA(bytes, n));
  // The base for relative URIs is in the catalog, under "URI" and then "Base". From here on each
  // exit returns true, as a missing base simply leaves the URI as it was read.
  CosObj root = CosDocGetRoot(GetCosDoc());
  if (CosObjGetType(root) != CosDict) return true;
  CosObj uriDict = CosDictGet(root, ASAtomFromString("URI"));
  if (CosObjGetType(uriDict) != CosDict) return true;
  CosObj base = CosDictGet(uriDict, ASAtomFromString("Base"));
  CStringW baseText;
  // The two are joined as they stand, with no separator added: "docs/" and "a.pdf" give
  // "docs/a.pdf".
  if (CosObjGetType(base) == CosString && CosStringOrNameToText(base, baseText, false, false)) uri = baseText + uri;
  return true;
}

bool GetURIFilePath(CAcrobatAction& action, CStringW& path, const CStringW& documentFolder) {
  CStringW text;
  if (!action.GetURIWithBase(text)) return false;
  text.Trim();
  if (text.Left(7).CompareNoCase(u"file://") == 0 || text.Find(u"file://") == 0) text.Replace(u"file://", u"");
  text.Replace(u'/', u'\\');
  if (!IsLocalFilePath(text)) return false;
  // A path with a drive letter is complete and returned as it is; any other is resolved against
  // documentFolder.
  if (HasDriveLetterPrefix(text)) {
    path = text;
    return true;
  }
  // ResolveRelativePath is told no buffer size, so the buffer must have the length set by
  // kResolvePathBufferChars.
  std::vector<char16_t> buffer(kResolvePathBufferChars);
  ResolveRelativePath(text.GetString(), buffer.data(), documentFolder.GetString());
  path = CStringW(buffer.data());
  return true;
}

bool CAcrobatAction::GetEmbeddedTargetXML(CStringA& xml) {
  xml.Empty();
  if (!IsValid() || !IsAtomText(GetSubtype(), "GoToE")) return false;
  CosObj dict = ActionDict(m_action);
  if (IsNull(dict)) return false;
  if (!CosObjectToXML(dict, xml, false, nullptr)) return false;
  xml.Replace("\r\n", "");
  return true;
}

// Gives only the actions directly under "Next", a single dictionary or an array of them; their own
// "Next" entries are not followed. If the host raises halfway, the list is emptied, so the caller
// never gets part of it. False also means there were none.
bool GetNextActions(PDAction action, CArray<PDAction, PDAction>& actions) {
  actions.RemoveAll();
  if (!PDActionIsValid(action)) return false;
  DURING
    CosObj dict = PDActionGetCosObj(action);
    if (CosObjGetType(dict) == CosDict) {
      CosObj next = CosDictGet(dict, ASAtomFromString("Next"));
      CosType type = CosObjGetType(next);
      if (type == CosDict) {
        actions.Add(PDActionFromCosObj(next));
      } else if (type == CosArray) {
        int n = CosArrayLength(next);
        for (int i = 0; i < n; ++i) actions.Add(PDActionFromCosObj(CosArrayGet(next, i)));
      }
    }
    HANDLER
    actions.RemoveAll();
  END_HANDLER
  return actions.GetSize() > 0;
}

// ---- changing ----

// A name the document holds is written as its key is; one it does not (a
// name another document holds, for a GoToR) as bytes when it is ASCII, and
// as a text string otherwise: the name trees this plug-in writes key such a
// name so (AddNamedDestination), where its UTF-8 bytes would name nothing.
bool CAcrobatAction::SetDestName(const CStringW& name) {
  // The value is made in the document of m_doc, so that must be set, and must be the action's own
  // document.
  CosDoc cosDoc = PDDocGetCosDoc(m_doc);
  CosObj value;
  if (HasNamedDestination(m_doc, name, false) || !IsAsciiString(name)) {
    value = NewCosTextString(cosDoc, name);
  } else {
    CStringA bytes = ToNarrow(name);
    value = CosNewString(cosDoc, false, bytes.GetString(), bytes.GetLength());
  }
  CosObj obj = PDActionGetCosObj(m_action);
  if (IsNull(obj) || CosObjGetType(obj) != CosDict) return false;
  CosDictPut(obj, ASAtomFromString("D"), value);
  CosDocSetDirty(cosDoc, true);
  return true;
}

// Takes the Cos document from the action itself, so unlike SetDestName it works without m_doc.
bool CAcrobatAction::SetDestNameText(ASConstText name) {
  CosObj obj = PDActionGetCosObj(m_action);
  if (IsNull(obj) || CosObjGetType(obj) != CosDict) return false;
  ASTArraySize length = 0;
  char* pdText = ASTextGetPDTextCopy(name, &length);
  CosDoc cosDoc = CosObjGetDoc(obj);
  CosObj value = CosNewString(cosDoc, false, pdText, length);
  // The copy belongs to this method, and CosNewString has already taken its bytes.
  ASfree(pdText);
  CosDictPut(obj, ASAtomFromString("D"), value);
  CosDocSetDirty(cosDoc, true);
  return true;
}

bool CAcrobatAction::SetRemoteDestFromDest(PDViewDestination dest, int page) {
  if (!PDViewDestIsValid(dest)) return false;
  CosObj source = PDViewDestGetCosObj(dest);
  // A destination may be the array itself or a dictionary that holds it under "D". Anything else
  // gives length 0 and is refused.
  if (CosObjGetType(source) == CosDict) source = CosDictGet(source, ASAtomFromString("D"));
  int n = CosObjGetType(source) == CosArray ? CosArrayLength(source) : 0;
  if (n <= 0) return false;
  CosDoc cosDoc = PDDocGetCosDoc(m_doc ? m_doc : GetDoc());
  CosObj array = CosNewArray(cosDoc, false, n);
  // A page object cannot be referred to across files, so slot 0 gets the page's zero-based number
  // and the rest is carried over. For page 4, [page /XYZ 0 792 null] becomes [4 /XYZ 0 792 null].
  CosArrayPut(array, 0, CosNewInteger(cosDoc, false, page));
  for (int i = 1; i < n; ++i) CosArrayPut(array, i, CosArrayGet(source, i));
  CosDictPut(PDActionGetCosObj(m_action), ASAtomFromString("D"), array);
  CosDocSetDirty(cosDoc, true);
  return true;
}

// "F" gets the path in PDFDocEncoding (UTF-16BE where a character does not
// fit), which is how it is read back; "UF", where the dictionary has one,
// gets it as a PDF text string (UTF-16BE with byte-order mark), as readers
// take "UF" to be text.
bool CAcrobatAction::SetFileSpecText(const CStringW& path) {
  CosObj f;
  GetEntry(f, "F");
  if (IsNull(f)) return false;
  ASInt32 length = 0;
  char* pdText = HostStringToPDText(path, true, length);
  std::string bytes(pdText ? pdText : "", pdText ? length : 0);  // may hold zero bytes (UTF-16BE)
  if (pdText) ASfree(pdText);
  auto newString = [&](CosDoc d) {
    return CosNewString(d, false, bytes.data(), static_cast<ASTArraySize>(bytes.size()));
  };
  // The new strings are made in the document that holds the file specification.
  CosDoc cosDoc = CosObjGetDoc(f);
  CosType type = CosObjGetType(f);
  if (type == CosDict) {
    const char* key = nullptr;
    // Only the first entry found is rewritten, in the order GetFileSpecText reads them, so reading
    // back gives the new path. A dictionary with "UF" alone is refused.
    for (const char* k : {"F", "DOS", "Mac", "Unix"}) {
      if (!IsNull(CosDictGet(f, ASAtomFromString(k)))) {
        key = k;
        break;
      }
    }
    if (!key) return false;
    CosDictPut(f, ASAtomFromString(key), newString(cosDoc));
    if (CosDictKnown(f, ASAtomFromString("UF"))) CosDictPut(f, ASAtomFromString("UF"), NewCosTextString(cosDoc, path));
    return true;
  }
  // A string object cannot be changed in place, so the whole "F" entry of the action is replaced.
  if (type == CosString) return PutEntry("F", newString(cosDoc));
  return false;
}

bool MakeRelativeDIPath(const CStringW& path, ASPathName base, CStringW& out) {
  out.Empty();
  CStringW baseText;
  HostPathToString(base, baseText);
  CStringW text = path;
  // A device-independent path writes a drive as a bare letter, so "/C:/docs/a.pdf" has to become
  // "/C/docs/a.pdf" before it is parsed.
  text.Remove(u':');
  DURING
    HostText t(text);
    HostPath made(ASGetDefaultFileSys(), ASFileSysPathFromDIPathEx(ASGetDefaultFileSys(), t.Get(), base));
    if (made) {
      CStringW madeText;
      HostPathToString(made.get(), madeText);
      // When the target is the base file itself there is no way from one to the other to write
      // down, so the bare file name is used.
      if (madeText.CompareNoCase(baseText) != 0) {
        HostText di;
        ASFileSysDIPathFromPathEx(ASGetDefaultFileSys(), made.get(), base, di.Get());
        out = CStringW(reinterpret_cast<const char16_t*>(di.HostTextGetWide()));
      } else {
        out = GetFileName(madeText);
      }
    }
    HANDLER
    out.Empty();
  END_HANDLER
  return !out.IsEmpty();
}

bool CAcrobatAction::SetTargetFile(const CStringW& path) {
  // m_doc must be set beforehand; GetDoc is not called to find it.
  if (!m_doc || path.IsEmpty()) return false;
  CStringW target = path;
  CollapseDoubleSlashes(target);
  CStringW relative;
  {
    HostPath base(ASGetDefaultFileSys(), AcquireDocFilePath(m_doc));
    // The path stays as given when the document has no file yet or no relative form can be made.
    if (base && MakeRelativeDIPath(target, base.get(), relative)) target = relative;
  }
  return SetFileSpecText(target);
}

bool CAcrobatAction::SetNewWindow(int mode) {
  if (!IsValid()) return false;
  CosObj obj = PDActionGetCosObj(m_action);
  if (IsNull(obj)) return false;
  CosDoc cosDoc = CosObjGetDoc(obj);
  switch (mode) {
    case 1: return PutEntry("NewWindow", CosNewBoolean(cosDoc, false, true));
    case 2: return PutEntry("NewWindow", CosNewBoolean(cosDoc, false, false));
    case 0:
      if (CosObjGetType(obj) != CosDict) return false;
      // Mode 0 takes the entry out instead of writing false, which leaves the choice to the
      // viewer's own setting. Removing an absent entry counts as success.
      if (CosDictKnown(obj, ASAtomFromString("NewWindow"))) CosDictRemove(obj, ASAtomFromString("NewWindow"));
      return true;
    default: return false;
  }
}

// Adds the action at the end of the "Next" chain; true whenever it was
// added.
bool AppendNextAction(PDAction action, PDAction next) {
  bool ok = false;
  DURING
    CosObj dict = ActionDict(action);
    if (!IsNull(dict)) {
      CosDoc cosDoc = CosObjGetDoc(dict);
      ASAtom key = ASAtomFromString("Next");
      CosObj current = CosDictGet(dict, key);
      CosType type = CosObjGetType(current);
      // "Next" may be absent, a single action or an array. The first two cases end as a new array,
      // with the old action kept in front so that it still runs first; an existing array grows in
      // place. A value of another type is left alone and gives false.
      if (type == CosNull) {
        CosObj array = CosNewArray(cosDoc, true, 2);
        CosArrayInsert(array, 0, PDActionGetCosObj(next));
        CosDictPut(dict, key, array);
        ok = true;
      } else if (type == CosDict) {
        CosObj array = CosNewArray(cosDoc, true, 2);
        CosArrayInsert(array, 0, current);
        CosArrayInsert(array, 1, PDActionGetCosObj(next));
        CosDictPut(dict, key, array);
        ok = true;
      } else if (type == CosArray) {
        CosArrayInsert(current, CosArrayLength(current), PDActionGetCosObj(next));
        ok = true;
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// Adds what follows source, not source itself. The list is collected before anything is added, so
// the loop ends even when target and source are the same action. The result is true even if there
// was nothing to add or an append failed.
bool AppendNextActions(PDAction target, PDAction source) {
  CArray<PDAction, PDAction> chain;
  GetNextActions(source, chain);
  for (INT_PTR i = 0; i < chain.GetSize(); ++i) AppendNextAction(target, chain[i]);
  return true;
}
