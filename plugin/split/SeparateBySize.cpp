#include "split/SeparateBySize.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "document/AcrobatDoc.h"
#include "document/Geometry.h"

namespace {

CRangeOfPages OnePage(int page) {
  CRangeOfPages range;
  range.StartPage = page;
  range.NumPages = 1;
  range.Options = 0;
  range.SetWatermarkDefaults();
  // Every range is computed, the first page's too: names, padding and page
  // counts read the computed fields.
  range.Calculate();
  return range;
}

double Points(ASFixed value) { return static_cast<double>(value) / 65536.0; }

// The sizes met so far, in the order they were met. A size matching within
// the tolerance lies at most one cell away on the grid of tolerance-sized
// cells, so a page is compared with the sizes of nine cells, not with
// every size: a document of all different sizes stays linear.
class KnownSizes {
 public:
  explicit KnownSizes(int tolerance) : tolerance_(tolerance), cell_(std::max(tolerance, 1)) {}

  // The index of the first size met that matches; -1 when none does.
  int Find(const ASFixedRect& r) const {
    auto [cx, cy] = Cell(r);
    int best = -1;
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find({cx + dx, cy + dy});
        if (it == cells_.end()) continue;
        for (int index : it->second) {
          if (best >= 0 && index >= best) break;  // each cell lists its sizes in order
          if (IsSameSizeWithin(sizes_[static_cast<size_t>(index)], r, tolerance_)) best = index;
        }
      }
    return best;
  }
  int Add(const ASFixedRect& r) {
    sizes_.push_back(r);
    int index = static_cast<int>(sizes_.size() - 1);
    cells_[Cell(r)].push_back(index);
    return index;
  }

 private:
  std::pair<long long, long long> Cell(const ASFixedRect& r) const {
    return {static_cast<long long>(std::floor(Points(GetRectWidth(r)) / cell_)),
            static_cast<long long>(std::floor(Points(GetRectHeight(r)) / cell_))};
  }
  int tolerance_;
  int cell_;
  std::vector<ASFixedRect> sizes_;
  std::map<std::pair<long long, long long>, std::vector<int>> cells_;
};

}  // namespace

void SeparatePagesBySize(CSplitCommand&, CAcrobatDoc& input, CGroupOfPageRangesArray& outputs, int tolerance) {
  outputs.RemoveAll();
  if (!input.GetPDDoc()) return;
  CArray<CPageSizeInfo, const CPageSizeInfo&> sizes;
  if (!input.GetPageSizes(sizes)) return;
  KnownSizes known(tolerance);
  for (INT_PTR page = 0; page < sizes.GetSize(); ++page) {
    const CPageSizeInfo& info = sizes[page];
    ASFixedRect shown = info.m_cropBox;
    RotateRectInBox(info.m_cropBox, info.m_cropBox, info.m_rotation, shown);
    int match = known.Find(shown);
    if (match < 0) {
      match = known.Add(shown);
      CGroupOfPageRanges output;
      GetPaperSizeName(shown, tolerance, output.FilenameW);
      outputs.Add(output);
    }
    outputs[match].Ranges.Add(OnePage(static_cast<int>(page)));
  }
}
