// The words of one page with their boxes, as pdftotext -bbox reads them.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

struct PdfWord {
  std::string text;
  double xMin, yMin, xMax, yMax;  // top-left origin, as pdftotext gives them
};

// Page numbers from 0.
inline std::vector<PdfWord> PdfWordsOfPage(const std::string& pdf, int page) {
  std::string p = std::to_string(page + 1);
  auto r = testsupport::Run({"pdftotext", "-bbox", "-f", p, "-l", p, pdf, "-"});
  std::vector<PdfWord> out;
  std::regex re(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), re), end; it != end; ++it)
    out.push_back(PdfWord{(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}
