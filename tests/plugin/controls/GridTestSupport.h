// A grid on a top-level owner window that records the grid's notifications
// and commands and can answer them (vetoes), for the grid's tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/GridCtrl.h"
#include "win/RenderWindow.h"

namespace gridtest {

constexpr UINT kGridId = 100;

struct Note {
  int code;
  int row;
  int col;
  bool operator==(const Note& o) const { return code == o.code && row == o.row && col == o.col; }
};
inline std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{" << n.code << " " << n.row << "," << n.col << "}";
}

class OwnerWnd : public CWnd {
 public:
  std::vector<Note> notes;
  std::vector<UINT> commands;
  std::map<int, LRESULT> answers;  // code -> answer

  BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override {
    auto* header = reinterpret_cast<NMHDR*>(l);
    if (header && header->idFrom == kGridId) {
      auto* nm = reinterpret_cast<GridNotify*>(l);
      notes.push_back({int(header->code), nm->iRow, nm->iColumn});
      auto it = answers.find(int(header->code));
      *result = it == answers.end() ? 0 : it->second;
      return TRUE;
    }
    return CWnd::OnNotify(w, l, result);
  }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    commands.push_back(LOWORD(w));
    return CWnd::OnCommand(w, l);
  }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const Note& n : notes) out.push_back(n.code);
    return out;
  }
};

// A grid of `rows` x `cols` with `fixedRows` and `fixedCols`, texts "r,c",
// columns 60 wide and rows 20 high, on a 600 x 400 owner; the grid window
// is `width` x `height`.
class GridFixture : public ::testing::Test {
 public:
  void MakeGrid(int rows, int cols, int fixedRows = 1, int fixedCols = 1, int width = 300, int height = 200);
  void TearDown() override;
  // Simulated mouse input at grid client coordinates.
  void Click(int x, int y, UINT keys = 0);
  void DoubleClick(int x, int y);
  void Mouse(UINT msg, int x, int y, UINT keys = 0);
  void Key(UINT vk, UINT modifiers = 0);
  // The centre of a cell in client coordinates.
  CPoint Centre(int row, int col);
  void Pump();
  // Selected cells in row-major order.
  std::vector<std::pair<int, int>> Selected();
  // The grid painted into a bitmap; the pixels are read with Pixel.
  void Render(const std::string& pngName = "");
  COLORREF Pixel(int x, int y) const;

  OwnerWnd owner;
  std::unique_ptr<CGridCtrl> grid;
  HBITMAP shot = nullptr;
  std::string outDir;
};

// A grid's client area as a PNG in the test output folder, for looking at.
std::string OutputDir();

}  // namespace gridtest
