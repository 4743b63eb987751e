#include "common/HelpFile.h"

#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/SystemUtils.h"
#include "win/Responder.h"

namespace {

constexpr char kContentsTopic[] = "index.htm";

// Topics are plain file names; anything that would leave the help folder
// is refused.
bool IsPlainTopic(const CString& topic) {
  return !topic.IsEmpty() && topic.FindOneOf("/\\") < 0 && topic != "." && topic != "..";
}

}  // namespace

CString HelpTopicPath(const char* topic) {
  CString name = topic && *topic ? CString(topic) : CString(kContentsTopic);
  if (!IsPlainTopic(name)) return CString();
  return GetModuleFolder() + name;
}

bool OpenHelpTopic(const char* topic) {
  CString path = HelpTopicPath(topic);
  if (path.IsEmpty() || !FileExistsA(path)) {
    CString line;
    line.Format("Help topic \"%s\" is not available (%s).", topic && *topic ? topic : kContentsTopic,
                path.IsEmpty() ? "not a topic name" : path.GetString());
    win::responder::LogLine(std::string(line.GetString()));
    LogLine(line);
    return false;
  }
  return ShellExecuteQuotedA(path, "open", nullptr);
}
