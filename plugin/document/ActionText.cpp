// The one-line text form of an action and its "Next" chain, written into
// link reports and external-reference records.
#include <vector>

#include "common/StringUtils.h"
#include "document/AcrobatAction.h"

namespace {

// "Next" chains in damaged files can loop or run very deep: an action
// already in the chain, or one more than this many steps down, is left out.
constexpr int kMaxChainDepth = 64;

CStringW DestText(int page, WCHAR sep, ASAtom fit, const ASFixedRect& r, ASFixed zoom) {
  CStringW text;
  text.Format(u"%d%c{%s;%f;%f;%f;%f;%f}", page + 1, sep, ToWide(CStringA(fit == ASAtomNull ? "" : ASAtomGetString(fit))).GetString(),
              r.left / 65536.0, r.right / 65536.0, r.top / 65536.0, r.bottom / 65536.0, zoom / 65536.0);
  return text;
}

void AppendNewWindow(CAcrobatAction& action, CStringW& text, WCHAR sep) {
  int mode = 0;
  action.GetNewWindow(mode);
  if (mode == 1) text += CStringW(sep) + u"NewWindowYes";
  if (mode == 2) text += CStringW(sep) + u"NewWindowNo";
}

bool ActionText(CAcrobatAction& action, CStringW& text, bool resolvePath, bool explicitDest, WCHAR sep,
                std::vector<CosObj>& chain) {
  text.Empty();
  if (!action.IsValid() || !action.m_doc) return false;
  bool ok = true;
  DURING
    int type = GetActionType(action);
    CStringW name;
    bool named = GetActionDestName(action.m_action, name);
    if (!name.IsEmpty()) EncodeCharAsEntity(sep, name);
    CStringW path, message;
    if (resolvePath)
      action.GetTargetFilePath(path, message);
    else
      action.GetFileSpecText(path);
    EncodeCharAsEntity(sep, path);
    const CStringW fileRef = CStringW(sep) + u"file://" + path;

    int page = -1;
    ASAtom fit = ASAtomNull;
    ASFixedRect rect{0, 0, 0, 0};
    ASFixed zoom = 0;
    switch (type) {
      case kActionGoTo:
        if (named && !explicitDest) {
          text = u"@" + name;
        } else if (action.GetDestAttributes(page, fit, rect, zoom)) {
          text = DestText(page, sep, fit, rect, zoom);
        } else {
          ok = false;
        }
        break;
      case kActionGoToR:
        if (named)
          text = u"@" + name + fileRef;
        else if (action.GetDestAttributes(page, fit, rect, zoom))
          text = DestText(page, sep, fit, rect, zoom) + fileRef;
        else
          text = u"1" + fileRef;
        AppendNewWindow(action, text, sep);
        break;
      case kActionLaunch:
        text = u"file://" + path;
        AppendNewWindow(action, text, sep);
        break;
      case kActionThread: text = u"thread:"; break;
      case kActionSound: text = u"sound:"; break;
      case kActionMovie: text = u"movie:"; break;
      case kActionHide: text = u"hidefield:"; break;
      case kActionImportData: text = u"importdata:"; break;
      case kActionResetForm: text = u"resetform:"; break;
      case kActionURI: {
        CStringW uri;
        if (action.GetURIWithBase(uri)) {
          uri.Trim();
          text = u"uri:" + uri;
        } else {
          ok = false;
        }
        break;
      }
      case kActionJavaScript: {
        CStringW script;
        action.GetJavaScript(script, false);
        EncodeCharAsEntity(sep, script);
        EncodeCharAsEntity(u'\n', script);
        EncodeCharAsEntity(u'\t', script);
        EncodeCharAsEntity(u'\r', script);
        text = u"jscript:" + script;
        break;
      }
      case kActionNamed: {
        CosObj n;
        action.GetEntry(n, "N");
        if (CosObjGetType(n) == CosNull)
          ok = false;
        else
          text = u"menu:" + ToWide(CStringA(ASAtomGetString(CosNameValue(n))));
        break;
      }
      case kActionGoToE: {
        CStringA xml;
        action.GetEmbeddedTargetXML(xml);
        text = u"gotoattachment:" + ToWide(xml);
        break;
      }
      default:
        ok = false;
        break;
    }
    if (ok) {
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

bool GetActionTextA(CAcrobatAction& action, CStringA& text, bool resolvePath, bool explicitDest, char separator) {
  CStringW wide;
  bool ok = GetActionTextW(action, wide, resolvePath, explicitDest, static_cast<WCHAR>(static_cast<unsigned char>(separator)));
  text = ToNarrow(wide);
  return ok;
}
