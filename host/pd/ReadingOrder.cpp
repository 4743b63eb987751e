// Reading order by recursive cuts, in O(n log^2 n).
//
// A cut of a region along one direction falls at the first place v where a
// line starts (its low edge at v) and no line starting before v reaches v
// (its high edge, plus 4 points across, is below v); lines starting before
// v are the first part. Put as coverage: v is the first line start, above
// the lowest one, whose stretch just before it no line covers. So a region
// keeps, along each direction, its lines' edges sorted and the number of
// lines covering each stretch between two neighbouring edges; the first cut
// is the first uncovered stretch between the lowest and highest starts,
// found in a tree of minimum counts, and the part starting before the next
// line start. Which lines go into each part depends on the order of lines
// with equal edges in one case only: a region's first line, when its box is
// inverted (it ends, with the white a cut needs, before it starts), reaches
// none of the lines starting with it and is cut off alone. A region's lines
// come in the order that sorting them stably at every cut gives: by their
// start, then by their start the other way once the region was cut that
// way, then as given; so that first line is known, and lines at the very
// same corner in a row come as given.
#include "pd/ReadingOrder.h"

#include <algorithm>
#include <set>
#include <utility>

namespace host {

namespace {

// The white a cut needs: wider than a word space across, any gap down.
constexpr float kNeed[2] = {4.0f, 0.0f};

float Lo(const fz_rect& r, int axis) { return axis == 0 ? r.x0 : r.y0; }
float Hi(const fz_rect& r, int axis) { return axis == 0 ? r.x1 : r.y1; }
// How far a line keeps a gap from opening after it.
float Reach(const fz_rect& r, int axis) { return Hi(r, axis) + kNeed[axis]; }

// Counts over stretches 0..n-1 with a range added to and the first stretch
// of a range that no line covers found, in O(log n). A node's minimum
// includes what was added to the node itself, not its ancestors.
class CoverTree {
 public:
  void Build(const std::vector<int>& counts) {
    n_ = counts.size();
    min_.assign(n_ ? 4 * n_ : 0, 0);
    add_.assign(min_.size(), 0);
    if (n_) Build(1, 0, n_, counts);
  }
  void Add(size_t l, size_t r, int v) {
    if (l < r) Add(1, 0, n_, l, r, v);
  }
  // The first stretch of [l, r) with no line over it, or -1.
  long FirstZero(size_t l, size_t r) const { return l < r ? FirstZero(1, 0, n_, l, r, 0) : -1; }

 private:
  void Build(size_t node, size_t nl, size_t nr, const std::vector<int>& counts) {
    if (nr - nl == 1) {
      min_[node] = counts[nl];
      return;
    }
    size_t mid = nl + (nr - nl) / 2;
    Build(2 * node, nl, mid, counts);
    Build(2 * node + 1, mid, nr, counts);
    min_[node] = std::min(min_[2 * node], min_[2 * node + 1]);
  }
  void Add(size_t node, size_t nl, size_t nr, size_t l, size_t r, int v) {
    if (r <= nl || nr <= l) return;
    if (l <= nl && nr <= r) {
      add_[node] += v;
      min_[node] += v;
      return;
    }
    size_t mid = nl + (nr - nl) / 2;
    Add(2 * node, nl, mid, l, r, v);
    Add(2 * node + 1, mid, nr, l, r, v);
    min_[node] = add_[node] + std::min(min_[2 * node], min_[2 * node + 1]);
  }
  long FirstZero(size_t node, size_t nl, size_t nr, size_t l, size_t r, int above) const {
    if (r <= nl || nr <= l || min_[node] + above > 0) return -1;
    if (nr - nl == 1) return static_cast<long>(nl);
    size_t mid = nl + (nr - nl) / 2;
    long found = FirstZero(2 * node, nl, mid, l, r, above + add_[node]);
    return found >= 0 ? found : FirstZero(2 * node + 1, mid, nr, l, r, above + add_[node]);
  }

  size_t n_ = 0;
  std::vector<int> min_, add_;
};

// Where a line stands among a region's lines along one direction: by its
// start, then (once the region was cut along the other direction) its start
// that way, then the order given. A region's lines come in this order.
struct Key {
  float start, other;
  int line;
  bool operator<(const Key& k) const {
    if (start != k.start) return start < k.start;
    if (other != k.other) return other < k.other;
    return line < k.line;
  }
};

Key KeyOf(const std::vector<fz_rect>& boxes, int line, int a, unsigned cuts) {
  const fz_rect& box = boxes[static_cast<size_t>(line)];
  return Key{Lo(box, a), cuts & (1u << (1 - a)) ? Lo(box, 1 - a) : 0.0f, line};
}

// One direction of a region: its lines by start, the edges met, and the
// coverage of the stretches between neighbouring edges.
struct Axis {
  std::vector<float> edges;  // every start and reach, sorted, each once
  CoverTree cover;
  std::set<Key> byStart;

  size_t Edge(float v) const {
    return static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), v) - edges.begin());
  }
};

}  // namespace

struct LineOrder::Region {
  Axis axis[2];
  unsigned cuts;  // the directions its keys know of

  Region(const std::vector<int>& lines, const std::vector<fz_rect>& boxes, unsigned cutsMade) : cuts(cutsMade) {
    std::vector<int> counts;
    std::vector<Key> starts;
    for (int a = 0; a < 2; ++a) {
      Axis& ax = axis[a];
      ax.edges.reserve(2 * lines.size());
      for (int i : lines) {
        ax.edges.push_back(Lo(boxes[static_cast<size_t>(i)], a));
        ax.edges.push_back(Reach(boxes[static_cast<size_t>(i)], a));
      }
      std::sort(ax.edges.begin(), ax.edges.end());
      ax.edges.erase(std::unique(ax.edges.begin(), ax.edges.end()), ax.edges.end());
      counts.assign(ax.edges.size(), 0);
      for (int i : lines) {
        size_t l = ax.Edge(Lo(boxes[static_cast<size_t>(i)], a)), r = ax.Edge(Reach(boxes[static_cast<size_t>(i)], a));
        if (l < r) {
          ++counts[l];
          --counts[r];
        }
      }
      for (size_t k = 1; k < counts.size(); ++k) counts[k] += counts[k - 1];
      counts.pop_back();  // one stretch fewer than edges
      ax.cover.Build(counts);
      starts.clear();
      for (int i : lines) starts.push_back(KeyOf(boxes, i, a, cuts));
      std::sort(starts.begin(), starts.end());
      ax.byStart.insert(starts.begin(), starts.end());
    }
  }

  // Keys that know of every direction cut so far: at most twice in a
  // region's life.
  void Rekey(unsigned cutsMade, const std::vector<fz_rect>& boxes) {
    if (cutsMade == cuts) return;
    cuts = cutsMade;
    std::vector<Key> starts;
    for (int a = 0; a < 2; ++a) {
      starts.clear();
      for (const Key& k : axis[a].byStart) starts.push_back(KeyOf(boxes, k.line, a, cuts));
      std::sort(starts.begin(), starts.end());
      axis[a].byStart = std::set<Key>(starts.begin(), starts.end());
    }
  }

  size_t Size() const { return axis[0].byStart.size(); }

  void Remove(int line, const std::vector<fz_rect>& boxes) {
    const fz_rect& box = boxes[static_cast<size_t>(line)];
    for (int a = 0; a < 2; ++a) {
      Axis& ax = axis[a];
      ax.byStart.erase(KeyOf(boxes, line, a, cuts));
      ax.cover.Add(ax.Edge(Lo(box, a)), ax.Edge(Reach(box, a)), -1);
    }
  }

  // The first cut along the direction: lines starting below `threshold`
  // are the first part; with `alone`, only the first line is. A first line
  // whose box is inverted (it ends before it starts) reaches none of the
  // lines starting with it, so it is cut off alone.
  bool FirstCut(int a, const std::vector<fz_rect>& boxes, float* threshold, bool* alone) const {
    const Axis& ax = axis[a];
    if (ax.byStart.size() < 2) return false;
    const Key& first = *ax.byStart.begin();
    *alone = std::next(ax.byStart.begin())->start == first.start &&
             Reach(boxes[static_cast<size_t>(first.line)], a) < first.start;
    if (*alone) return true;
    float low = first.start, high = ax.byStart.rbegin()->start;
    if (!(low < high)) return false;
    long gap = ax.cover.FirstZero(ax.Edge(low), ax.Edge(high));
    if (gap < 0) return false;
    *threshold = ax.edges[static_cast<size_t>(gap) + 1];
    return true;
  }
};

// A region waiting to be read: a kept region, or a span of work_; and the
// directions it was cut along on its way from the page (bit 0 across, bit
// 1 down), which decide the order of lines starting together.
struct LineOrder::Pending {
  std::unique_ptr<Region> region;
  size_t begin = 0, end = 0;
  unsigned cuts = 0;
};

LineOrder::LineOrder(size_t sorted, size_t budget) : small_(sorted), budget_(budget) {}
LineOrder::~LineOrder() = default;

void LineOrder::Trim() {
  constexpr size_t kKept = 1 << 14;
  if (work_.capacity() > kKept) {
    work_ = {};
    row_ = {};
  }
  pending_.shrink_to_fit();
}

void LineOrder::Order(const std::vector<fz_rect>& boxes, std::vector<int>* out) {
  boxes_ = &boxes;
  out->clear();
  const size_t n = boxes.size();
  out->reserve(n);
  work_.clear();
  work_.reserve(n);
  row_.resize(n);
  pending_.clear();
  for (size_t i = 0; i < n; ++i) work_.push_back(static_cast<int>(i));
  pending_.push_back(Pending{nullptr, 0, n, 0});
  size_t sorted = 0;  // lines sorted so far
  const size_t limit = budget_ * n;
  while (!pending_.empty()) {
    Pending next = std::move(pending_.back());
    pending_.pop_back();
    if (!next.region) {
      size_t size = next.end - next.begin;
      if (size <= small_ || sorted < limit) {
        sorted += 2 * size;
        OrderSpan(next.begin, next.end, next.cuts, out);
        continue;
      }
      // Sorting it again at every cut would cost too much: it is kept.
      std::vector<int> lines(work_.begin() + static_cast<long>(next.begin),
                             work_.begin() + static_cast<long>(next.end));
      next.region = std::make_unique<Region>(lines, boxes, next.cuts);
    }
    float threshold = 0;
    bool alone = false;
    bool small = next.region->Size() <= small_;
    if (!small) next.region->Rekey(next.cuts, boxes);
    if (!small && next.region->FirstCut(0, boxes, &threshold, &alone)) {
      SplitRegion(std::move(next.region), next.cuts, 0, threshold, alone);
    } else if (!small && next.region->FirstCut(1, boxes, &threshold, &alone)) {
      SplitRegion(std::move(next.region), next.cuts, 1, threshold, alone);
    } else {
      size_t begin = work_.size();
      for (const Key& k : next.region->axis[0].byStart) work_.push_back(k.line);
      next.region.reset();
      if (small) OrderSpan(begin, work_.size(), next.cuts, out);
      else OrderLeaf(begin, work_.size(), out);
    }
  }
  boxes_ = nullptr;
}

// Moves the smaller part out, found by walking in from both ends at once,
// so a cut costs what the smaller part holds.
void LineOrder::SplitRegion(std::unique_ptr<Region> region, unsigned cuts, int a, float threshold, bool alone) {
  const std::set<Key>& byStart = region->axis[a].byStart;
  std::vector<int> moved;
  auto fwd = byStart.begin();
  auto back = byStart.rbegin();
  bool firstMoved = true;
  if (alone) {
    ++fwd;
  } else {
    for (;;) {
      // Both parts hold a line, so neither walk passes the other's end.
      if (!(fwd->start < threshold)) break;
      ++fwd;
      if (back->start < threshold) {
        firstMoved = false;
        break;
      }
      ++back;
    }
  }
  if (firstMoved)
    for (auto it = byStart.begin(); it != fwd; ++it) moved.push_back(it->line);
  else
    for (auto it = byStart.rbegin(); it != back; ++it) moved.push_back(it->line);
  cuts |= 1u << a;
  for (int line : moved) region->Remove(line, *boxes_);
  Pending piece;
  if (moved.size() > small_) {
    piece.region = std::make_unique<Region>(moved, *boxes_, cuts);
  } else {
    piece.begin = work_.size();
    work_.insert(work_.end(), moved.begin(), moved.end());
    piece.end = work_.size();
  }
  piece.cuts = cuts;
  Pending kept{std::move(region), 0, 0, cuts};
  Pending& first = firstMoved ? piece : kept;
  Pending& second = firstMoved ? kept : piece;
  pending_.push_back(std::move(second));
  pending_.push_back(std::move(first));  // read next
}

// A small region: sorted along each direction in turn and cut at its first
// gap, its parts waiting as spans of their own.
void LineOrder::OrderSpan(size_t begin, size_t end, unsigned cuts, std::vector<int>* out) {
  if (end - begin <= 1) {
    out->insert(out->end(), work_.begin() + static_cast<long>(begin), work_.begin() + static_cast<long>(end));
    return;
  }
  const std::vector<fz_rect>& boxes = *boxes_;
  auto first = work_.begin() + static_cast<long>(begin), last = work_.begin() + static_cast<long>(end);
  for (int a = 0; a < 2; ++a) {
    std::sort(first, last, [&](int x, int y) { return KeyOf(boxes, x, a, cuts) < KeyOf(boxes, y, a, cuts); });
    float reach = Hi(boxes[static_cast<size_t>(work_[begin])], a);
    for (size_t k = begin + 1; k < end; ++k) {
      const fz_rect& box = boxes[static_cast<size_t>(work_[k])];
      if (Lo(box, a) > reach + kNeed[a]) {
        pending_.push_back(Pending{nullptr, k, end, cuts | 1u << a});
        pending_.push_back(Pending{nullptr, begin, k, cuts | 1u << a});
        return;
      }
      reach = std::max(reach, Hi(box, a));
    }
  }
  OrderLeaf(begin, end, out);
}

// A region no cut divides: top to bottom, then left to right. Lines whose
// tops lie within 2 points of the first line of a row share that row;
// sorting by (row, left edge, top, given order) is strict and weak, which a
// comparison with a tolerance would not be.
void LineOrder::OrderLeaf(size_t begin, size_t end, std::vector<int>* out) {
  const std::vector<fz_rect>& boxes = *boxes_;
  auto first = work_.begin() + static_cast<long>(begin), last = work_.begin() + static_cast<long>(end);
  auto box = [&](int i) -> const fz_rect& { return boxes[static_cast<size_t>(i)]; };
  std::sort(first, last, [&](int x, int y) { return box(x).y0 < box(y).y0 || (box(x).y0 == box(y).y0 && x < y); });
  int row = 0;
  float rowTop = box(*first).y0;
  for (auto it = first; it != last; ++it) {
    if (box(*it).y0 - rowTop > 2) {
      ++row;
      rowTop = box(*it).y0;
    }
    row_[static_cast<size_t>(*it)] = row;
  }
  std::sort(first, last, [&](int x, int y) {
    int rx = row_[static_cast<size_t>(x)], ry = row_[static_cast<size_t>(y)];
    if (rx != ry) return rx < ry;
    if (box(x).x0 != box(y).x0) return box(x).x0 < box(y).x0;
    if (box(x).y0 != box(y).y0) return box(x).y0 < box(y).y0;
    return x < y;
  });
  out->insert(out->end(), first, last);
}

}  // namespace host
