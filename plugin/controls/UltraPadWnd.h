// A small script editor drawn by itself: a UTF-8 byte buffer whose lines
// end with CR LF, a caret, a selection, scrolling, the clipboard, keyword
// completion and syntax colouring for six languages.
//
// Columns count bytes from the line start, but every move, deletion, hit
// test and width steps over whole characters, each one character width.
#pragma once

#include <string>
#include <vector>

#include "mfc/Controls.h"
#include "mfc/GdiObjects.h"
#include "mfc/Wnd.h"

class CUltraPadWnd : public CWnd {
  DECLARE_DYNAMIC(CUltraPadWnd)

 public:
  // Draws one visible line in place of the built-in drawing: the line's
  // bytes, its rectangle and its selected columns (-1, -1 for none).
  typedef void (*LineDrawHook)(CDC* dc, const char* line, int length, const RECT& rect, int selectionStart,
                               int selectionEnd);

  CUltraPadWnd();
  ~CUltraPadWnd() override;

  BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  void SetText(const char* text, int length);
  const char* GetText() const { return m_text.data(); }
  int GetTextLength() const { return static_cast<int>(m_text.size()); }
  // The text as its owner would save it: the buffer always ends with a line
  // break, and the one the editor added to text that had none is left off,
  // so a load, edit and save keeps the file's own end.
  std::string GetContent() const;
  void SetSyntaxType(int type);
  void SetKeywords(const char* list, int length, bool caseSensitive);
  void SetConstants(const char* list, int length, bool caseSensitive);
  void InsertText(const char* bytes, int length);
  void DeleteSelection();
  void SplitLines();
  void EnsureVisible(int line, int column);
  void UpdateCaret();
  void ShowCompletionList();

  // Called directly by the host dialog too.
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg LRESULT OnUserSetText(WPARAM wParam, LPARAM lParam);

  // State the owner and tests read.
  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  std::string GetLine(int line) const;
  int GetCaretLine() const { return m_caretLine; }
  int GetCaretColumn() const { return m_caretColumn; }
  void SetCaret(int line, int column);
  bool HasSelection() const { return m_selStartLine >= 0 && m_selEndLine >= 0; }
  void GetSelection(int& startLine, int& startColumn, int& endLine, int& endColumn) const;
  void SetSelection(int startLine, int startColumn, int endLine, int endColumn);
  int GetCharWidth() const { return m_charWidth; }
  int GetLineHeight() const { return m_lineHeight; }
  // Pixel x of a column of a line, before scrolling.
  int ColumnToX(int line, int column) const;
  CListBox* GetCompletionList() { return m_completion.m_hWnd ? &m_completion : nullptr; }
  int GetSyntaxType() const { return m_syntaxType; }
  int GetKeywordCount() const { return static_cast<int>(m_keywords.size()); }
  int GetConstantCount() const { return static_cast<int>(m_constants.size()); }

  BOOL m_caretHidden = TRUE;  // no caret is made or moved while set
  int m_fontSize = 100;       // tenths of a point
  int m_tabSize = 4;
  COLORREF m_backgroundColor = RGB(255, 255, 255);
  COLORREF m_noteLineColor = 0xF5F5F5;
  COLORREF m_separatorColor = 0x505050;
  LineDrawHook m_lineDrawHook = nullptr;

 protected:
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  struct Line {
    int start;
    int length;
  };
  struct Word {
    std::string text;
  };

  // Text model.
  int OffsetOf(int line, int column) const;
  int CharLength(int offset) const;  // bytes of the character at an offset
  int PreviousCharStart(int offset) const;
  int SnapColumn(int line, int column) const;  // down to a character start
  void LineAndColumnOf(int offset, int& line, int& column) const;
  void OrderedSelection(int& startOffset, int& endOffset, int& firstLine, int& firstColumn) const;
  int ColumnAtX(int line, int x) const;  // x includes the scroll position
  int LineAtY(int y) const;              // y includes the scroll position
  int LineWidth(int line) const;
  void MeasureFont();
  void ClearSelection();
  void RemoveBytes(int offset, int count);
  void InsertBytes(int offset, const std::string& bytes);
  void MoveCaretToPoint(CPoint point);
  void PlaceCaret();
  void CloseCompletionList();
  void CompletionPrefix(int& start, int& end) const;
  // Steps of a pressed key.
  void MoveCaretForKey(UINT key);
  void DeleteForward();
  // Steps of a typed character.
  void Backspace();
  void EnterLineOrCompletion();
  bool TypeCharacter(UINT ch);
  void CopySelection();
  void Paste();
  void CreateEditorCaret();
  int Step() const { return m_lineHeight > 0 ? m_lineHeight : 1; }
  int CharStep() const { return m_charWidth > 0 ? m_charWidth : 1; }
  void Scroll(int bar, int position);
  void ScrollByCode(int bar, UINT code, UINT pos);

  // Drawing (UltraPadDraw.cpp).
  void DrawVisibleLines(CDC* dc);
  void DrawLine(CDC* dc, int line, const RECT& rect, int selStart, int selEnd);
  void ColourLine(const std::string& bytes, std::vector<COLORREF>& colour, std::vector<bool>& drawn);
  void ColourToken(const std::string& token, int at, std::vector<COLORREF>& colour);
  int DrawLineCharacters(CDC* dc, int line, const std::string& bytes, const std::vector<COLORREF>& colour,
                         const std::vector<bool>& drawn, const RECT& rect, int selStart, int selEnd);
  void ScanLine(int line);  // the colouring state only
  void SelectedColumns(int line, int left, int right, int& from, int& to) const;
  static void SetWordList(std::vector<std::string>& words, const char* list, int length, bool caseSensitive);

  CDC m_memDC;
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
  CFont m_font;
  CFont* m_oldFont = nullptr;
  std::string m_text = "\r\n";
  bool m_addedFinalBreak = true;  // the last CR LF is the editor's, not the text's
  int m_charWidth = 0;
  int m_lineHeight = 0;
  int m_selStartLine = -1, m_selEndLine = -1, m_selStartColumn = -1, m_selEndColumn = -1;
  std::vector<Line> m_lines{{0, 0}};
  COLORREF m_keywordColor = 0;
  std::vector<std::string> m_keywords;
  bool m_keywordsCaseSensitive = true;
  COLORREF m_constantColor = 0;
  std::vector<std::string> m_constants;
  bool m_constantsCaseSensitive = true;
  COLORREF m_commentColor = 0;
  COLORREF m_stringColor = 0;
  int m_syntaxType = 0;
  int m_caretLine = 0;
  int m_caretColumn = 0;
  bool m_inBlockComment = false;
  bool m_inString = false;
  bool m_shiftHeld = false;
  bool m_ctrlHeld = false;
  CListBox m_completion;
  char16_t m_highSurrogate = 0;  // the first half of a typed pair
  bool m_caretMade = false;
};
