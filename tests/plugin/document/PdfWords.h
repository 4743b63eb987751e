// The words of one page with their boxes, as pdftotext -bbox reads them.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextMatch.h"

struct PdfWord {
  std::string text;
  double xMin, yMin, xMax, yMax;  // top-left origin, as pdftotext gives them
};

// Page numbers from 0.
inline std::vector<PdfWord> PdfWordsOfPage(const std::string& pdf, int page) {
  std::string p = std::to_string(page + 1);
  auto r = testsupport::Run({"pdftotext", "-bbox", "-f", p, "-l", p, pdf, "-"});
  std::vector<PdfWord> out;
  for (const auto& w : testsupport::RegexFindAll(
           r.out, R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"))
    out.push_back(PdfWord{w[5], std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4])});
  return out;
}
