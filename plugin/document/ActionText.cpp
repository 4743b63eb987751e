// The one-line text form of an action and its "Next" chain, written into
// link reports and external-reference records.
#include <vector>

#include "common/PIMain.h"
#include "common/StringUtils.h"
#include "document/AcrobatAction.h"

namespace {

// "Next" chains in damaged files can loop or run very deep: an action
// already in the chain, or one more than this many steps down, is left out.
constexpr int kMaxChainDepth = 64;

CStringW DestText(int page, WCHAR sep, ASAtom fit, const ASFixedRect& r, ASFixed zoom) {
  CStringW text;
  text.Format(u"%d%c{%s;%f;%f;%f;%f;%f}", page + 1, sep, AtomText(fit).GetString(), r.left / 65536.0, r.right / 65536.0,
              r.top / 65536.0, r.bottom / 65536.0, zoom / 65536.0);
  return text;
}

void AppendNewWindow(CAcrobatAction& action, CStringW& text, WCHAR sep) {
  int mode = 0;
  action.GetNewWindow(mode);
  if (mode == 1) text += CStringW(sep) + u"NewWindowYes";
  if (mode == 2) text += CStringW(sep) + u"NewWindowNo";
}

// The destination of a go-to action as "page<sep>{fit;left;right;top;bottom;zoom}";
// false when the action has none that can be read.
bool DestinationText(CAcrobatAction& action, WCHAR sep, CStringW& text) {
  int page = -1;
  ASAtom fit = ASAtomNull;
  ASFixedRect rect{0, 0, 0, 0};
  ASFixed zoom = 0;
  if (!action.GetDestAttributes(page, fit, rect, zoom)) return false;
  text = DestText(page, sep, fit, rect, zoom);
  return true;
}

bool UriText(CAcrobatAction& action, CStringW& text) {
  CStringW uri;
  if (!action.GetURIWithBase(uri)) return false;
  uri.Trim();
  text = u"uri:" + uri;
  return true;
}

// A script on one line: the separator and the line breaks and tabs it holds
// are written as entities.
void ScriptText(CAcrobatAction& action, WCHAR sep, CStringW& text) {
  CStringW script;
  action.GetJavaScript(script, false);
  EncodeCharAsEntity(sep, script);
  EncodeCharAsEntity(u'\n', script);
  EncodeCharAsEntity(u'\t', script);
  EncodeCharAsEntity(u'\r', script);
  text = u"jscript:" + script;
}

bool MenuItemText(CAcrobatAction& action, CStringW& text) {
  CosObj n;
  action.GetEntry(n, "N");
  if (CosObjGetType(n) == CosNull) return false;
  text = u"menu:" + AtomText(CosNameValue(n));
  return true;
}

// What the action says of itself, without the actions that follow it;
// false for an action of no kind written here, or one whose target cannot
// be read. Raises as the host does.
bool OwnActionText(CAcrobatAction& action, bool resolvePath, bool explicitDest, WCHAR sep, CStringW& text) {
  int type = GetActionType(action);
  CStringW name;
  bool named = GetActionDestName(action.m_action, name);
  if (!name.IsEmpty()) EncodeCharAsEntity(sep, name);
  CStringW path, message;
  if (resolvePath) action.GetTargetFilePath(path, message);
  else action.GetFileSpecText(path);
  EncodeCharAsEntity(sep, path);
  const CStringW fileRef = CStringW(sep) + u"file://" + path;

  switch (type) {
    case kActionGoTo:
      if (named && !explicitDest) {
        text = u"@" + name;
        return true;
      }
      return DestinationText(action, sep, text);
    case kActionGoToR:
      if (named) text = u"@" + name + fileRef;
      else if (DestinationText(action, sep, text)) text += fileRef;
      else text = u"1" + fileRef;
      AppendNewWindow(action, text, sep);
      return true;
    case kActionLaunch:
      text = u"file://" + path;
      AppendNewWindow(action, text, sep);
      return true;
    case kActionThread: text = u"thread:"; return true;
    case kActionSound: text = u"sound:"; return true;
    case kActionMovie: text = u"movie:"; return true;
    case kActionHide: text = u"hidefield:"; return true;
    case kActionImportData: text = u"importdata:"; return true;
    case kActionResetForm: text = u"resetform:"; return true;
    case kActionURI: return UriText(action, text);
    case kActionJavaScript: ScriptText(action, sep, text); return true;
    case kActionNamed: return MenuItemText(action, text);
    case kActionGoToE: {
      CStringA xml;
      action.GetEmbeddedTargetXML(xml);
      text = u"gotoattachment:" + ToWide(xml);
      return true;
    }
    default: return false;
  }
}

bool ActionText(CAcrobatAction& action, CStringW& text, bool resolvePath, bool explicitDest, WCHAR sep,
                std::vector<CosObj>& chain);

// Adds "<sep>next:<sep>" and the text of each action that follows, down
// the chain; an action already in the chain, or past its depth, is left out.
void AppendFollowingActions(CAcrobatAction& action, CStringW& text, bool resolvePath, bool explicitDest, WCHAR sep,
                            std::vector<CosObj>& chain) {
  CArray<PDAction, PDAction> next;
  GetNextActions(action.m_action, next);
  for (INT_PTR i = 0; i < next.GetSize(); ++i) {
    bool seen = chain.size() >= static_cast<size_t>(kMaxChainDepth);
    for (const CosObj& c : chain) seen = seen || CosObjEqual(c, PDActionGetCosObj(next[i]));
    if (seen) continue;
    CAcrobatAction following;
    following.m_action = next[i];
    following.m_doc = action.m_doc;
    chain.push_back(PDActionGetCosObj(next[i]));
    CStringW nextText;
    if (ActionText(following, nextText, resolvePath, explicitDest, sep, chain))
      text += CStringW(sep) + u"next:" + CStringW(sep) + nextText;
    chain.pop_back();
  }
}

bool ActionText(CAcrobatAction& action, CStringW& text, bool resolvePath, bool explicitDest, WCHAR sep,
                std::vector<CosObj>& chain) {
  text.Empty();
  if (!action.IsValid() || !action.m_doc) return false;
  bool ok = true;
  DURING
    ok = OwnActionText(action, resolvePath, explicitDest, sep, text);
    if (ok) AppendFollowingActions(action, text, resolvePath, explicitDest, sep, chain);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

}  // namespace

bool GetActionTextW(CAcrobatAction& action, CStringW& text, bool resolvePath, bool explicitDest, WCHAR separator) {
  std::vector<CosObj> chain;
  if (action.IsValid()) chain.push_back(PDActionGetCosObj(action.m_action));
  return ActionText(action, text, resolvePath, explicitDest, separator, chain);
}
