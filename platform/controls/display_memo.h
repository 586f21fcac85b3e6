#pragma once

#include <string>
#include <vector>

#include "platform/ui/scroll_bar.h"
#include "platform/ui/win_control.h"

enum class TScrollStyle { None, Horizontal, Vertical, Both };

// A word-wrapping, read-only text pane that never shows a caret. With the focus, the paging and
// arrow keys scroll it; every other key and typed character is ignored, and the mouse cannot
// select text. Its text is set as a whole.
class TDesignRegistry;

class TPopupMenu;

class TJvDisplayMemo : public TWinControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TJvDisplayMemo(TComponent* owner);

  const std::string& Text() const { return text_; }
  // A different text replaces the whole and shows from its top; the same text changes nothing,
  // not even where it is scrolled to. CR LF, a lone CR or a lone LF each end a line.
  void SetText(const std::string& text);
  void SetLines(const std::vector<std::string>& lines);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  // Only the vertical bar is drawn: TScrollStyle::Vertical and TScrollStyle::Both show it, always.
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  // The menu a right click (or Shift+F10) opens; nullptr for none.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  // With no selection to copy, the pane copies its whole text; Ctrl+C and Ctrl+Insert do this.
  void CopyToClipboard();

  // The lines as shown, after wrapping.
  int LineCount();
  const std::string& Line(int index);
  // The first line shown; setting it is clamped so the last page stays full.
  int TopLine() const { return topLine_; }
  void SetTopLine(int line);
  // How far the lines are scrolled sideways, in pixels (only without word wrap).
  int ScrollX() const { return scrollX_; }
  // How many lines show whole.
  int PageLines();

  bool AcceptsFocus() const override { return true; }
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Text; }
  // The text with its line breaks as single LFs.
  std::string AccessibleText() const override;
  // The pane shows no caret, but a screen reader reads from one: it is kept for it alone.
  int AccessibleCaret() const override { return Focused() ? caret_ : -1; }
  std::pair<int, int> AccessibleSelection() const override { return {caret_, caret_}; }
  bool AccessibleSetSelection(int start, int end) override;
  std::vector<int> AccessibleLineStarts() override;
  TRect AccessibleCharRect(int offset) override;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(int delta) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void FacesReady() override {
    TWinControl::FacesReady();
    LayoutChanged();
  }

 protected:
  void FontChanged() override;
  void VisibleChanged() override;
  void Resize() override;
  void Loaded() override;

 private:
  bool ScrollBarShown() const {
    return scrollBars_ == TScrollStyle::Vertical || scrollBars_ == TScrollStyle::Both;
  }
  TRect InnerRect() const;
  TRect TextRect() const;
  int WrapWidth() const;
  int LineHeight();
  void LayoutChanged();
  void EnsureLayout();
  void SyncScrollBar();
  void ScrollSideways(int columns);
  // The line holding an offset of AccessibleText, and the column in it.
  int CaretLine(int offset, int& column);
  void MoveCaretToLine(int line, int column);
  void MoveCaret(uint16_t key, bool ctrl);

  std::string text_;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = TScrollStyle::None;
  TBorderStyle borderStyle_ = TBorderStyle::Single;
  int topLine_ = 0;
  int scrollX_ = 0;
  int caret_ = 0;  // in AccessibleText
  // The wrapped lines and what they were made for; a paint reuses them.
  std::vector<std::string> lines_;
  bool layoutValid_ = false;
  int layoutWidth_ = 0;
  int widestLine_ = 0;
  TScrollBarPainter scrollBar_;
  TPopupMenu* popupMenu_ = nullptr;
};
