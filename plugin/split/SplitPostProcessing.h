// The two files that end a split: the post-processing script that hands
// the user's commands the list of outputs, and the numbered error log of
// the problems met while writing the outputs.
#pragma once

#include "base/CString.h"
#include "split/SplitIndexFiles.h"

class CAcrobatDoc;
class CSplitCommand;

// Writes "_batch.sh" (under a free name) in the user's documents folder, mode
// 0700: the variables NUMFILES, OUTPUTFOLDER, INPUTDOCUMENT,
// OUTPUTFILE_1..N and FILENAME_1..N exported with every value in single
// quotes, then the commands, then a line that removes the script. It is
// started detached as /bin/sh with the script's path, its output appended
// to the host's log; the split does not wait for it. False for no command
// text or when the script cannot be written or started; true without
// writing anything for an empty text. scriptPath, when given, receives the
// script's path.
bool WriteBatchFile(CSplitCommand& command, const char* commands, CAcrobatDoc& input,
                    const CIndexFileRecordArray& records, CStringW* scriptPath = nullptr);

// Writes "<input name>_split_errors.txt" in the output folder with one
// numbered line per line of the input's message log and stores its path
// in the command's ErrorLogPath. False (no file) without document or with
// an empty log.
bool WriteSplitErrorLog(CSplitCommand& command, CAcrobatDoc& input);
