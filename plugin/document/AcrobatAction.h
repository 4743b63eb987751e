// The one way to create, read and change PDF actions and their
// destinations, the change of a destination's fit type, and the text form
// of an action used in link reports.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

// Action type numbers: 1 "GoTo" .. 13 "ResetForm", 0 any other subtype.
enum {
  // Counting from 1 keeps 0 free for an unknown subtype. The values up to kActionGoToE are also
  // positions in the name table of the implementation, so the two must change together.
  kActionGoTo = 1,
  kActionGoToR,
  kActionLaunch,
  kActionThread,
  kActionSound,
  kActionMovie,
  kActionURI,
  kActionHide,
  kActionImportData,
  kActionJavaScript,
  kActionNamed,
  kActionGoToE,
  // Stands after the table's twelve names and is recognised by a test of its own.
  kActionResetForm
};

// A thin holder of an action and its document. A creator sets both members; to work on an existing
// action, m_action is assigned first. The readers give false on an action they cannot use, and the
// setters write straight into its dictionary.
class CAcrobatAction {
 public:
  CAcrobatAction();
  virtual ~CAcrobatAction();

  bool IsValid();
  ASAtom GetSubtype();
  CosDoc GetCosDoc();
  // May fill m_doc as a side effect.
  PDDoc GetDoc();
  void GetEntry(CosObj& out, const char* key);
  bool PutEntry(const char* key, CosObj value);

  // Creating.
  bool CreateGoTo(PDDoc doc, int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom);
  bool CreateGoToNamed(PDDoc doc, const CStringW& name);
  bool CreateGoToRNamed(const CStringW& targetPath, PDDoc doc, const CStringW& name);
  bool CreateGoToRFromDest(const CStringW& targetPath, const CStringW& basePath, PDDoc doc, PDViewDestination dest,
                           int page);
  bool CreateGoToRNamedRelative(PDDoc doc, const CStringW& targetPath, const CStringW& name);
  bool CreateGoToRNamedFromBase(const CStringW& targetPath, const CStringW& basePath, PDDoc doc, const CStringW& name);
  bool CreateGoToRToPage(PDDoc doc, const CStringW& targetPath, const CStringW& basePath, int page, ASAtom fit,
                         const ASFixedRect& rect, ASFixed zoom);

  // Reading.
  bool GetDestAttributes(int& page, ASAtom& fit, ASFixedRect& rect, ASFixed& zoom);
  bool GetDestPage(int& page);
  bool GetDestPageAndRect(int& page, ASFixedRect& rect);
  bool GetFileSpecText(CStringW& text);
  bool GetTargetFilePath(CStringW& path, CStringW& message);
  bool GetNewWindow(int& mode);
  bool GetJavaScript(CStringW& script, bool decode);
  bool GetURI(CStringW& uri);
  bool GetURIWithBase(CStringW& uri);
  bool GetEmbeddedTargetXML(CStringA& xml);

  // Changing.
  bool SetDestName(const CStringW& name);
  bool SetDestNameText(ASConstText name);
  bool SetRemoteDestFromDest(PDViewDestination dest, int page);
  bool SetFileSpecText(const CStringW& path);
  // Rewrites an existing "F" entry; an action without one is refused.
  bool SetTargetFile(const CStringW& path);
  bool SetNewWindow(int mode);

  // Fit changes.
  bool SetRemoteDest(int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom);
  bool ChangeRemoteDestFit(const char* fitName, const ASFixedRect& rect, ASFixed zoom, bool keepPosition);

  // The null object until a creator or the caller sets it, and IsValid is then false.
  PDAction m_action;
  // Not owned: the destructor leaves the document open, so it must outlive its use here.
  // GetDestAttributes, SetDestName and SetTargetFile need it set, while other methods can find it
  // through GetDoc.
  PDDoc m_doc;

 private:
  // baseIsDocFile counts only when basePath is null. Writes no destination: each creator adds its
  // own "D" afterwards.
  bool CreateGoToRCommon(PDDoc doc, const CStringW* basePath, bool baseIsDocFile, const CStringW& targetPath);
};

int GetActionType(CAcrobatAction& action);
ASAtom GetActionTypeAtom(int type);
PDViewDestination MakeViewDestination(PDDoc doc, int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom);
PDAction NewActionFromFileSpec(PDDoc doc, int type, PDFileSpec fileSpec);
PDAction DuplicateAction(PDAction action, bool deep);
bool GetActionDestName(PDAction action, CStringW& name);
bool GetURIFilePath(CAcrobatAction& action, CStringW& path, const CStringW& documentFolder);
bool GetNextActions(PDAction action, CArray<PDAction, PDAction>& actions);
bool GetCosNameOrString(CosObj obj, CStringA& text);
bool ParsePageNumFromScript(const CStringA& script, int& page);
bool MakeRelativeDIPath(const CStringW& path, ASPathName base, CStringW& out);
bool AppendNextAction(PDAction action, PDAction next);
bool AppendNextActions(PDAction target, PDAction source);
bool ChangeDestinationFit(PDDoc doc, PDAction action, ASAtom fit, const ASFixedRect& rect, bool keepPosition,
                          ASFixed zoom, PDViewDestination& out);
void TruncateCosArray(CosObj array, int count);

// The action text form.
bool GetActionTextW(CAcrobatAction& action, CStringW& text, bool resolvePath, bool explicitDest, WCHAR separator);
