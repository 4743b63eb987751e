// Reading order of a page's lines by recursive cuts, from their boxes alone.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace host {

// Orders lines by cuts: a region whose lines fall apart across (a white
// column wider than a word space between them) reads its left part first;
// otherwise one that falls apart down (any white band) reads its top part
// first; a region that does neither reads by rows (tops within 2 points of
// a row's first line) and, in a row, from the left. Cuts are always made at
// the first gap. Lines at the very same top left corner in one row keep the
// order they were given in.
//
// Each region is kept sorted along both directions with the count of lines
// covering every stretch between their edges, and a cut moves the smaller
// part out into a region of its own, so a page of n lines is ordered in
// O(n log^2 n) whatever its layout (a page of thousands of one-line bands
// included). Small regions, and large ones while that stays cheap, are
// ordered by sorting them at each cut instead.
//
// Kept from page to page, an orderer reuses its room.
class LineOrder {
 public:
  // Regions of `sorted` lines or fewer are ordered by sorting them at each
  // cut, which costs less than keeping them while they are small; larger
  // ones too until `budget` times the page's lines have been sorted (most
  // pages need a few cuts only).
  explicit LineOrder(size_t sorted = 48, size_t budget = 8);
  ~LineOrder();
  LineOrder(const LineOrder&) = delete;
  LineOrder& operator=(const LineOrder&) = delete;

  // Replaces `out` with the indexes of the boxes (display space: y grows
  // down; no coordinate is not-a-number) in reading order. An empty or
  // inverted box is ordered by its corners as they stand.
  void Order(const std::vector<fz_rect>& boxes, std::vector<int>* out);

  // Gives back room a large page made.
  void Trim();

  struct Region;

 private:
  struct Pending;
  void OrderSpan(size_t begin, size_t end, unsigned cuts, std::vector<int>* out);
  void OrderLeaf(size_t begin, size_t end, std::vector<int>* out);
  void SplitRegion(std::unique_ptr<Region> region, unsigned cuts, int axis, float threshold, bool alone);

  size_t small_, budget_;
  const std::vector<fz_rect>* boxes_ = nullptr;
  std::vector<int> work_;         // lines of the regions ordered by sorting, each in a span
  std::vector<int> row_;          // each line's row while a region is ordered by rows
  std::vector<Pending> pending_;  // the last one is read next
};

}  // namespace host
