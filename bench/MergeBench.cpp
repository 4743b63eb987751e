// The merge against mutool and qpdf, in one run on COUNT generated files of
// 10 pages, each with a two-level outline and links between its pages:
//   ours:    a merge job appending every file, outlines and links kept;
//   mutool:  `mutool merge -o out.pdf in...`;
//   qpdf:    `qpdf --empty --pages in... -- out.pdf`.
// For each: wall seconds, peak memory, output size, their ratios to ours,
// and the bookmarks and links the output kept (read with qpdf --json).
// Goal: at most 1.2 times mutool's time while keeping every bookmark and
// link. Our job runs in a child process so that its peak memory is its own.
//
//   bench_merge [COUNT...]     (default 200)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PluginTestSupport.h"
#include "app/ProcessSettings.h"
#include "common/Run.h"
#include "merge/MergeCommand.h"

namespace fs = std::filesystem;

namespace {

// Bookmarks and link annotations of a file, as qpdf reads them.
void CountKept(const std::string& pdf, long& bookmarks, long& links) {
  bookmarks = links = -1;
  std::string script =
      "import json,subprocess,sys\n"
      "d=json.loads(subprocess.run(['qpdf','--json=2',sys.argv[1]],capture_output=True).stdout)\n"
      "o=d['qpdf'][1]\n"
      "def walk(items):\n"
      "  n=0\n"
      "  stack=list(items)\n"
      "  while stack:\n"
      "    it=stack.pop(); n+=1; stack.extend(it['kids'])\n"
      "  return n\n"
      "links=0\n"
      "for p in d['pages']:\n"
      "  page=o['obj:'+p['object']]['value']\n"
      "  a=page.get('/Annots',[])\n"
      "  a=o['obj:'+a]['value'] if isinstance(a,str) else a\n"
      "  for r in a:\n"
      "    v=o['obj:'+r]['value'] if isinstance(r,str) else r\n"
      "    links+=v.get('/Subtype')=='/Link'\n"
      "print(walk(d.get('outlines',[])),links)\n";
  fs::path tmp = fs::temp_directory_path() / ("folinar-merge-count-" + std::to_string(getpid()) + ".py");
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  std::fputs(script.c_str(), f);
  std::fclose(f);
  FILE* pipe = popen(("/usr/bin/python3 " + tmp.string() + " '" + pdf + "'").c_str(), "r");
  if (!pipe) return;
  if (std::fscanf(pipe, "%ld %ld", &bookmarks, &links) != 2) bookmarks = links = -1;
  pclose(pipe);
  fs::remove(tmp);
}

bool MergeAll(const std::vector<std::string>& inputs, const std::string& out) {
  MergeCommand job;
  job.Output.OpenInViewer = false;
  job.Output.SaveToFile = true;
  job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
  for (const std::string& path : inputs) {
    CCombineEntry entry;
    entry.InputDocument = ToWide(CStringA(path.c_str()));
    entry.LastPage = -1;
    job.AddInput(entry);
  }
  CRun run;
  return job.Run(run, false);
}

struct Result {
  double seconds = -1;
  long peakKiB = 0;
  long sizeKiB = 0;
  long bookmarks = -1, links = -1;
};

void Finish(Result& r, const std::string& out) {
  r.sizeKiB = fs::exists(out) ? static_cast<long>(fs::file_size(out) / 1024) : -1;
  CountKept(out, r.bookmarks, r.links);
}

void Row(const char* tool, const Result& r, const Result& ours) {
  std::printf("%-8s %9.3f %7.2f %10ld %7.2f %9ld %7.2f %10ld %8ld\n", tool, r.seconds,
              ours.seconds > 0 ? r.seconds / ours.seconds : 0, r.peakKiB,
              ours.peakKiB > 0 ? double(r.peakKiB) / ours.peakKiB : 0, r.sizeKiB,
              ours.sizeKiB > 0 ? double(r.sizeKiB) / ours.sizeKiB : 0, r.bookmarks, r.links);
}

}  // namespace

int main(int argc, char** argv) {
  app::TuneHeapForTheEngine();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts.push_back(200);
  std::string why;
  if (!LoadPluginInProcess(&why)) {
    std::fprintf(stderr, "bench: the plug-in did not load: %s\n", why.c_str());
    return 2;
  }
  fs::path work = fs::temp_directory_path() / ("folinar-merge-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::string script = std::string(FOLINAR_SOURCE_DIR) + "/bench/make_merge_inputs.py";
  for (int count : counts) {
    if (count < 1) return 2;
    fs::path folder = work / ("inputs" + std::to_string(count));
    std::printf("Making %d files of 10 pages (outline, links) with reportlab...\n", count);
    if (RunTool({"/usr/bin/python3", script, folder.string(), std::to_string(count), "10"}, nullptr) < 0) return 2;
    std::vector<std::string> inputs;
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "in%04d.pdf", i);
      inputs.push_back((folder / name).string());
    }
    Result ours, mutool, qpdf;
    std::string oursOut = (work / "ours.pdf").string(), mutoolOut = (work / "mutool.pdf").string(),
                qpdfOut = (work / "qpdf.pdf").string();
    ours.seconds =
        Best(3, [&] { return RunInChild("merge", &ours.peakKiB, [&] { return MergeAll(inputs, oursOut); }); });
    Finish(ours, oursOut);
    std::vector<std::string> mutoolArgs{"mutool", "merge", "-o", mutoolOut};
    mutoolArgs.insert(mutoolArgs.end(), inputs.begin(), inputs.end());
    mutool.seconds = Best(3, [&] { return RunTool(mutoolArgs, &mutool.peakKiB); });
    Finish(mutool, mutoolOut);
    std::vector<std::string> qpdfArgs{"qpdf", "--empty", "--pages"};
    qpdfArgs.insert(qpdfArgs.end(), inputs.begin(), inputs.end());
    qpdfArgs.insert(qpdfArgs.end(), {"--", qpdfOut});
    qpdf.seconds = Best(3, [&] { return RunTool(qpdfArgs, &qpdf.peakKiB); });
    Finish(qpdf, qpdfOut);

    std::printf("\n%d files, %d pages, %ld bookmarks and %ld links in the inputs\n", count, count * 10,
                static_cast<long>(count) * 12, static_cast<long>(count) * 20);
    std::printf("%-8s %9s %7s %10s %7s %9s %7s %10s %8s\n", "tool", "seconds", "ratio", "peak KiB", "ratio", "size KiB",
                "ratio", "bookmarks", "links");
    Row("ours", ours, ours);
    Row("mutool", mutool, ours);
    Row("qpdf", qpdf, ours);
    std::printf("per file: ours %.2f ms and %.1f KiB of peak memory\n\n", 1000 * ours.seconds / count,
                double(ours.peakKiB) / count);
    fs::remove_all(folder);
  }
  fs::remove_all(work);
  return 0;
}
