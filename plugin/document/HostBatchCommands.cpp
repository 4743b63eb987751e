/*
 * Prepares and runs the host's named commands on a document without showing their interface. Most
 * runners supply a function that fills the parameter cabinet, and RunCommand does the rest: it
 * creates the command, configures it, sets parameters and inputs, and executes it. The watermark
 * settings live in a cabinet of their own, which SetDefaultWatermarkParams must create before the
 * other setters have any effect. RunWatermarkCommand passes a copy of it, so one set of settings
 * can serve several documents until FreeWatermarkParams ends it. Host exceptions are caught here
 * and don't reach the callers of the runners.
 */
#include "document/HostBatchCommands.h"

#include <cstring>
#include <functional>

#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/SystemUtils.h"
#include "document/TextConversion.h"

namespace {

// The host's interface policy that shows nothing.
constexpr ASInt32 kSilentPolicy = 3;

// The cabinet's host strings are bytes in host memory: the name's, made
// narrow here for both of them.
char* HostCopy(const CStringW& text) {
  const CStringA bytes = ToNarrow(text);
  // One byte more for the terminating zero, which the memcpy below takes along.
  size_t n = static_cast<size_t>(bytes.GetLength()) + 1;
  // The copy must come from the host's allocator because the cabinet that receives it takes it
  // over; a failed allocation returns null.
  auto* copy = static_cast<char*>(ASmalloc(n));
  if (copy) std::memcpy(copy, bytes.GetString(), n);
  return copy;
}

// Sets the document, its file name and its original extension as the command's inputs. It doesn't
// execute the command: the status is that of AVCommandSetInputs, or an error if the host raised an
// exception.
AVCommandStatus GiveInputs(AVCommand cmd, PDDoc doc, const CStringW& filePath, bool withView) {
  const CStringW baseName = GetFileNameWithoutExt(filePath);
  const CStringW extension = GetFileExtension(filePath);
  HostTextOwner baseText(CreateASText(baseName));
  char* baseCopy = HostCopy(baseName);
  char* extensionCopy = HostCopy(extension);
  AVCommandStatus status = kAVCommandInError;
  DURING
    HostCab inputs(ASCabNew());
    char* taken = baseCopy;
    // Cleared before the call, so that the clean-up at the end can't free a string the cabinet
    // already owns, even if the call raises an exception.
    baseCopy = nullptr;
    ASCabPutString(inputs.get(), "BaseFileName", taken);
    taken = extensionCopy;
    extensionCopy = nullptr;
    ASCabPutString(inputs.get(), "OrigExtension", taken);
    ASCabPutText(inputs.get(), "BaseFileNameASText", baseText.release());
    ASCabPutPointer(inputs.get(), "PDDoc", "PDDoc", doc, nullptr);
    if (withView) {
      // A document that isn't open in a window has no view, and the entry is then left out.
      if (AVDoc view = AVDocFromPDDoc(doc)) ASCabPutPointer(inputs.get(), "AVDoc", "AVDoc", view, nullptr);
    }
    status = AVCommandSetInputs(cmd, inputs.get());
    HANDLER
    status = kAVCommandInError;
  END_HANDLER
  if (baseCopy) ASfree(baseCopy);
  // Still set only if an exception came before the string was handed over.
  if (extensionCopy) ASfree(extensionCopy);
  return status;
}

// OneCall stays inside the host until the command ends; Stepwise returns between pieces of work so
// that messages can be handled.
enum class RunStyle { OneCall, Stepwise };

// The common course of every runner: the command by name, a silent
// configuration, its parameters, the document as input, the run.
AVCommandStatus RunCommand(const char* name, const std::function<void(ASCab)>& fillParams, PDDoc doc,
                           const CStringW& filePath, bool withView, RunStyle style) {
  AVCommandStatus status = kAVCommandInError;
  // Declared outside the DURING block so that it still owns the command when control jumps to the
  // handler.
  HostCommand held;
  DURING
    held.reset(AVCommandNew(ASAtomFromString(name)));
    // Without a command of that name nothing runs, and the error status set at the start is
    // returned.
    if (AVCommand cmd = held.get()) {
      {
        HostCab config(ASCabNew());
        ASCabPutInt(config.get(), "UIPolicy", kSilentPolicy);
        AVCommandSetConfig(cmd, config.get());
      }
      HostCab params(ASCabNew());
      fillParams(params.get());
      AVCommandSetParams(cmd, params.get());
      // The inputs come after configuration and parameters and before the first execution, in both
      // styles.
      GiveInputs(cmd, doc, filePath, withView);
      if (style == RunStyle::OneCall) {
        status = AVCommandExecute(cmd);
      } else {
        void* cancelData = nullptr;
        CancelProc cancel = AVCommandGetCancelProc(cmd, &cancelData);
        // Cancellation is tested right after each step, before messages are pumped. A cancelled
        // run returns the status of its last step, which can still be kAVCommandWorking; callers
        // shouldn't read that as a run in progress.
        for (;;) {
          status = AVCommandWork(cmd);
          if (cancel && cancel(cancelData)) break;
          PumpPendingMessages(nullptr);
          if (status != kAVCommandWorking) break;
        }
      }
    }
    HANDLER
    status = kAVCommandInError;
  END_HANDLER
  return status;
}

CStringW DocumentPath(CAcrobatDoc& doc) {
  CStringW path;
  doc.GetFilePath(path);
  return path;
}

}  // namespace

// Despite the name, only the inputs are set; executing the command is a separate step.
AVCommandStatus RunHostBatchCommand(AVCommand cmd, PDDoc doc, const CStringW& filePath) {
  return GiveInputs(cmd, doc, filePath, false);
}

// Does the same with the document's open view as an additional input.
AVCommandStatus RunHostBatchCommandWithView(AVCommand cmd, PDDoc doc, const CStringW& filePath) {
  return GiveInputs(cmd, doc, filePath, true);
}

AVCommandStatus RunJavaScript(CAcrobatDoc& doc, const CStringW& script, int timeLimitSeconds) {
  auto fill = [&](ASCab params) {
    ASCabPutText(params, "ScriptCode", CreateASText(script));
    ASCabPutText(params, "ScriptName", CreateASText(CStringW()));
    // Zero or a negative limit leaves the entry out, so the command's own rule on time applies.
    if (timeLimitSeconds > 0) ASCabPutInt(params, "TimeLimit", timeLimitSeconds);
  };
  return RunCommand("JavaScript", fill, doc.GetPDDoc(), DocumentPath(doc), false, RunStyle::OneCall);
}

AVCommandStatus RunPaperCaptureCommand(CAcrobatDoc& doc) {
  auto fill = [](ASCab params) {
    ASCabPutBool(params, "ShowWarningDialog", false);
    ASCabPutInt(params, "Downsample", 600);
    ASCabPutInt(params, "Format", 0);
    ASCabPutInt(params, "Language", 26);
  };
  // Runs in steps, so waiting messages are handled while the recognition goes on.
  return RunCommand("PaperCapture", fill, doc.GetPDDoc(), DocumentPath(doc), false, RunStyle::Stepwise);
}

AVCommandStatus RunReduceFileSizeCommand(CAcrobatDoc& doc) {
  if (!doc.GetPDDoc()) return kAVCommandInError;
  auto fill = [](ASCab params) { ASCabPutInt(params, "RFSCompatibility", 0); };
  // Unlike the other runners here, this one also passes the document's view.
  return RunCommand("ReduceFileSize", fill, doc.GetPDDoc(), DocumentPath(doc), true, RunStyle::OneCall);
}

AVCommandStatus RunWatermarkCommand(WatermarkParams& params, PDDoc doc, const CStringW& filePath) {
  if (!params.m_cab) return kAVCommandInError;
  // The outer cabinet takes over what is put into it, so it gets a duplicate; with the original,
  // params.m_cab would be left pointing at a cabinet it no longer owns.
  auto fill = [&](ASCab cab) { ASCabPutCab(cab, "WaterBackCmd", ASCabDup(params.m_cab)); };
  return RunCommand("WaterBackCmd", fill, doc, filePath, false, RunStyle::OneCall);
}

// Creates the cabinet if there is none. On an existing one it sets the entries below back to their
// defaults but leaves others, such as SRCTEXT, as they were.
void SetDefaultWatermarkParams(WatermarkParams& params) {
  DURING
    if (!params.m_cab) params.m_cab = ASCabNew();
    ASCab cab = params.m_cab;
    ASCabPutAtom(cab, "COLORSPACE", ASAtomFromString("DeviceRGB"));
    ASCabPutAtom(cab, "FONT_CHARSET", ASAtomFromString(""));
    ASCabPutAtom(cab, "FONT_ENCODING", ASAtomFromString("WinAnsiEncoding"));
    ASCabPutAtom(cab, "FONT_NAME", ASAtomFromString("Arial"));
    ASCabPutAtom(cab, "FONT_TYPE", ASAtomFromString("TrueType"));
    ASCabPutAtom(cab, "COLORSPACE", ASAtomFromString("DeviceRGB"));
    for (const char* key : {"ANNOT", "BACKGROUND"}) ASCabPutBool(cab, key, false);
    ASCabPutBool(cab, "EVEN", true);
    ASCabPutBool(cab, "FIXED_PRINT", false);
    ASCabPutBool(cab, "FROM_FILE", false);
    for (const char* key : {"ODD", "ON_PRINT", "ON_SCREEN"}) ASCabPutBool(cab, key, true);
    ASCabPutBool(cab, "REPLACE", false);
    ASCabPutBool(cab, "WATERMARK", true);
    ASCabPutBool(cab, "Underline", false);
    ASCabPutInt(cab, "END", -1);
    ASCabPutInt(cab, "HORIZ_ALIGN", 1);
    ASCabPutInt(cab, "ROTATION", 45);
    ASCabPutInt(cab, "SRCPAGE", -1);
    ASCabPutInt(cab, "START", -1);
    ASCabPutInt(cab, "TEXT_ALIGN", 0);
    ASCabPutInt(cab, "UNITS", 1);
    ASCabPutInt(cab, "VERT_ALIGN", 1);
    for (const char* key : {"COLOR1", "COLOR2", "COLOR3"}) ASCabPutDouble(cab, key, 0);
    ASCabPutDouble(cab, "COLOR4", 1.0);
    ASCabPutDouble(cab, "FONT_SIZE", 35.0);
    ASCabPutDouble(cab, "HORIZ_VALUE", 0);
    ASCabPutDouble(cab, "VERT_VALUE", 0);
    ASCabPutDouble(cab, "SCALE", 1.0);
    ASCabPutDouble(cab, "OPACITY", 1.0);
    HANDLER
    // A value the cabinet refuses stays at its default; the command still runs.
  END_HANDLER
}

// Does nothing before the defaults have created the cabinet, and the same holds for the setters
// below.
void SetWatermarkText(WatermarkParams& params, const CStringW& text) {
  if (!params.m_cab) return;
  DURING
    ASCabPutText(params.m_cab, "SRCTEXT", CreateASText(text));
    HANDLER
    // A value the cabinet refuses stays at its default; the command still runs.
  END_HANDLER
}

// Sets only the name and size; the font type and encoding keep their earlier values, so a font of
// another kind needs the next setter too.
void SetWatermarkFont(WatermarkParams& params, const CStringA& fontName, double size) {
  if (!params.m_cab) return;
  DURING
    ASCabPutAtom(params.m_cab, "FONT_NAME", ASAtomFromString(fontName.GetString()));
    ASCabPutDouble(params.m_cab, "FONT_SIZE", size);
    HANDLER
    // A value the cabinet refuses stays at its default; the command still runs.
  END_HANDLER
}

// An empty string leaves its entry alone, so either value can be changed by itself.
void SetWatermarkFontTypeAndEncoding(WatermarkParams& params, const CStringA& fontType, const CStringA& encoding) {
  if (!params.m_cab) return;
  DURING
    if (!encoding.IsEmpty()) ASCabPutAtom(params.m_cab, "FONT_ENCODING", ASAtomFromString(encoding.GetString()));
    if (!fontType.IsEmpty()) ASCabPutAtom(params.m_cab, "FONT_TYPE", ASAtomFromString(fontType.GetString()));
    HANDLER
    // A value the cabinet refuses stays at its default; the command still runs.
  END_HANDLER
}

// Replaces the page range and both parity switches together; a caller who wants to change one must
// pass the current values of the others.
void SetWatermarkPages(WatermarkParams& params, int firstPage, int lastPage, bool even, bool odd) {
  if (!params.m_cab) return;
  DURING
    ASCabPutInt(params.m_cab, "START", firstPage);
    ASCabPutInt(params.m_cab, "END", lastPage);
    ASCabPutBool(params.m_cab, "EVEN", even);
    ASCabPutBool(params.m_cab, "ODD", odd);
    HANDLER
    // A value the cabinet refuses stays at its default; the command still runs.
  END_HANDLER
}

void SetWatermarkPosition(WatermarkParams& params, double horizontal, double vertical, int horizontalAlign,
                          int verticalAlign) {
  if (!params.m_cab) return;
  DURING
    ASCabPutDouble(params.m_cab, "HORIZ_VALUE", horizontal);
    ASCabPutDouble(params.m_cab, "VERT_VALUE", vertical);
    ASCabPutInt(params.m_cab, "HORIZ_ALIGN", horizontalAlign);
    ASCabPutInt(params.m_cab, "VERT_ALIGN", verticalAlign);
    HANDLER
    // A value the cabinet refuses stays at its default; the command still runs.
  END_HANDLER
}

void FreeWatermarkParams(WatermarkParams& params) {
  if (!params.m_cab) return;
  // The local owner frees the cabinet on return. The pointer is cleared, so a second call does
  // nothing and later setters are ignored until new defaults are made.
  HostCab freed(params.m_cab);
  params.m_cab = nullptr;
}
