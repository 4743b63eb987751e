// The host's own batch commands run by name on one document, without the
// host's batch user interface: scripts, text recognition, file-size
// reduction and watermarks. Every runner answers the command's status: 2
// done, 3 cancelled, 4 in error (also when the host has no such command or
// a host error occurred).
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "document/AcrobatDoc.h"

// The parameters of the host's watermark command; no cabinet until
// SetDefaultWatermarkParams makes one.
struct WatermarkParams {
  ASCab m_cab = nullptr;
};

AVCommandStatus RunHostBatchCommand(AVCommand cmd, PDDoc doc, const CStringW& filePath);
AVCommandStatus RunHostBatchCommandWithView(AVCommand cmd, PDDoc doc, const CStringW& filePath);

// With a time limit (seconds, above 0) a script that would run longer is
// not run at all: the command ends in error.
AVCommandStatus RunJavaScript(CAcrobatDoc& doc, const CStringW& script, int timeLimitSeconds = 0);
AVCommandStatus RunPaperCaptureCommand(CAcrobatDoc& doc);
AVCommandStatus RunReduceFileSizeCommand(CAcrobatDoc& doc);
AVCommandStatus RunWatermarkCommand(WatermarkParams& params, PDDoc doc, const CStringW& filePath);

void SetDefaultWatermarkParams(WatermarkParams& params);
void SetWatermarkText(WatermarkParams& params, const CStringW& text);
void SetWatermarkFont(WatermarkParams& params, const CStringA& fontName, double size);
void SetWatermarkFontTypeAndEncoding(WatermarkParams& params, const CStringA& fontType, const CStringA& encoding);
void SetWatermarkPages(WatermarkParams& params, int firstPage, int lastPage, bool even, bool odd);
void SetWatermarkPosition(WatermarkParams& params, double horizontal, double vertical, int horizontalAlign,
                          int verticalAlign);
void FreeWatermarkParams(WatermarkParams& params);
