// Fuzz target: a batch-sequence file, read as the command mode reads one:
// as a cabinet stream, or else as XML converted into the cabinet layout.
// The XML reader is also given the text directly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "automation/SequenceFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("sequence");
  std::string path = fuzz::WriteInput("sequence", "in/input.sequ", data, size);
  {
    CAcrobatCab cab;
    CStringW error;
    LoadSequenceFile(cab, ToWide(CStringA(path.c_str())), &error);
  }
  CSEQUWorkflow workflow;
  if (LoadSequenceXMLText(workflow, std::string(reinterpret_cast<const char*>(data), size))) {
    CAcrobatCab cab;
    ConvertSequenceToCab(workflow, cab);
  }
  return 0;
}
