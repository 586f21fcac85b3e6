/*
 * Shows read-only text, wrapped or not, with a vertical scroll bar, and describes the same text to
 * accessibility clients as offsets and rectangles. The text is broken into lines only when
 * something needs them: a change of text, font or wrapping marks the layout stale, and
 * EnsureLayout rebuilds it before lines are counted, painted or measured. Two positions live side
 * by side: the first line in view, changed through SetTopLine by keys, wheel and scroll bar, and
 * an unseen caret that only accessibility reads. The caret is an offset into the text with LF line
 * ends, not into the stored text, so the two must not be mixed.
 */
#include "platform/controls/display_memo.h"

#include <algorithm>

#include "platform/accessibility/text_units.h"
#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/word_wrap.h"

namespace {
// The margins enter the wrap width, the sideways range, the painting and the character rectangles;
// all of these have to use the same values, or the reported rectangles drift from the drawn
// glyphs.
constexpr int kLeftMargin = 2;
constexpr int kRightMargin = 2;
constexpr int kWheelLines = 3;
}  // namespace

TJvDisplayMemo::TJvDisplayMemo(TComponent* owner) : TWinControl(owner), scrollBar_(*this) {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  // A drag of the bar goes through SetTopLine like the keys and the wheel, so it gets the same
  // clamping and repaint.
  scrollBar_.OnScroll = [this](int line) { SetTopLine(line); };
}

void TJvDisplayMemo::SetText(const std::string& text) {
  // The program sets the shown description again on every click; the view must not jump.
  if (!StoreIfChanged(text_, text)) return;
  // The positions are reset before LayoutChanged, which hands topLine_ to the scroll bar; a caret
  // left from the old text could also lie past the end of a shorter new one.
  topLine_ = 0;
  scrollX_ = 0;
  caret_ = 0;
  LayoutChanged();
}

std::string TJvDisplayMemo::AccessibleText() const {
  return WithLfLineEnds(text_);
}

// Each shown line is a piece of the text, and a paragraph's last line is followed by its line
// break: walking the lines over the text finds where each starts.
std::vector<int> TJvDisplayMemo::AccessibleLineStarts() {
  // Needed before lines_ is walked: the lines may still be those of an earlier text, font or
  // width.
  EnsureLayout();
  const std::string text = AccessibleText();
  std::vector<int> starts;
  starts.reserve(lines_.size());
  size_t at = 0;
  for (const std::string& line : lines_) {
    starts.push_back(static_cast<int>(std::min(at, text.size())));
    at += line.size();
    // Only a real break is stepped over. "ab", a break and "cd" start at 0 and 3; "abcd" wrapped
    // after "ab" starts at 0 and 2.
    if (at < text.size() && text[at] == '\n') ++at;
  }
  // Callers index the result without checking, so there is at least one start even when no line
  // was made.
  if (starts.empty()) starts.push_back(0);
  return starts;
}

int TJvDisplayMemo::CaretLine(int offset, int& column) {
  const std::vector<int> starts = AccessibleLineStarts();
  const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
  const int line = static_cast<int>(next - starts.begin()) - 1;
  column = offset - starts[static_cast<size_t>(std::max(0, line))];
  return std::max(0, line);
}

TRect TJvDisplayMemo::AccessibleCharRect(int offset) {
  const int length = static_cast<int>(AccessibleText().size());
  // The end of the text is a valid caret place but holds no character, so it has no rectangle.
  if (offset < 0 || offset >= length) return {};
  int column = 0;
  const int line = CaretLine(offset, column);
  TFontFace& face = TFontFace::For(Font());
  const std::string& shown = lines_[static_cast<size_t>(line)];
  const int lineHeight = LineHeight();
  const TRect area = TextRect();
  const int x = area.Left + kLeftMargin - scrollX_ +
                face.TextWidth(std::string_view(shown).substr(
                    0, std::min(shown.size(), static_cast<size_t>(column))));
  // A line break has no glyph: it takes a narrow place at the end of its line.
  const int advance =
      static_cast<size_t>(column) < shown.size()
          ? face.Glyph(static_cast<unsigned char>(shown[static_cast<size_t>(column)])).advance
          : 1;
  const int y = area.Top + (line - topLine_) * lineHeight;
  return {x, y, x + std::max(1, advance), y + lineHeight};
}

bool TJvDisplayMemo::AccessibleSetSelection(int start, int end) {
  const int length = static_cast<int>(AccessibleText().size());
  // No text can be selected here: only the caret can be placed.
  if (start != end || start < 0 || start > length) return false;
  if (caret_ != start) Application.Accessibility().Touched(*this);
  caret_ = start;
  int column = 0;
  const int line = CaretLine(caret_, column);
  // The view moves only when the caret's line is outside the whole lines shown; the line then
  // comes to the top, or as near to it as the end of the text allows.
  if (line < topLine_ || line >= topLine_ + PageLines()) SetTopLine(line);
  return true;
}

void TJvDisplayMemo::MoveCaretToLine(int line, int column) {
  const std::vector<int> starts = AccessibleLineStarts();
  const int last = static_cast<int>(starts.size()) - 1;
  // Callers pass lines beyond either end, as Up on the first line passes -1; the caret then stays
  // on the nearest line.
  line = std::clamp(line, 0, last);
  const int length = static_cast<int>(AccessibleText().size());
  const int start = starts[static_cast<size_t>(line)];
  // The column stays on its line: past a short line's end it stops before the line break.
  int end = line < last ? starts[static_cast<size_t>(line + 1)] : length;
  if (line < last && end > start && AccessibleText()[static_cast<size_t>(end - 1)] == '\n') --end;
  // Still at the next line's start means the line was wrapped without a break. That offset would
  // count as the next line, so the caret stops one character earlier: with starts 0 and 4, at 3.
  // After a break was skipped above, this test fails and nothing is taken off twice.
  if (line < last && end > start && end == starts[static_cast<size_t>(line + 1)]) --end;
  caret_ = std::clamp(start + column, start, std::max(start, end));
}

void TJvDisplayMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Stored with CRLF, which is also how the clipboard gets it; accessibility offsets count each
    // such break as one character.
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

void TJvDisplayMemo::SetWordWrap(bool wordWrap) {
  if (!StoreIfChanged(wordWrap_, wordWrap)) return;
  // ScrollSideways does nothing while wrapping is on, so an offset kept from unwrapped text could
  // not be scrolled back.
  scrollX_ = 0;
  LayoutChanged();
}

void TJvDisplayMemo::SetScrollBars(TScrollStyle scrollBars) {
  // The layout is not marked stale here: if the text area's width changes with the bar,
  // EnsureLayout sees it by comparing widths.
  if (SetAndInvalidate(scrollBars_, scrollBars)) SyncScrollBar();
}

void TJvDisplayMemo::SetBorderStyle(TBorderStyle style) {
  if (SetAndInvalidate(borderStyle_, style)) SyncScrollBar();
}

void TJvDisplayMemo::FontChanged() {
  TWinControl::FontChanged();
  LayoutChanged();
}

void TJvDisplayMemo::VisibleChanged() {
  scrollBar_.Cancel();
}

void TJvDisplayMemo::Resize() {
  SyncScrollBar();
  TWinControl::Resize();
}

void TJvDisplayMemo::Loaded() {
  TWinControl::Loaded();
  // Sizes set while loading raised no Resize.
  SyncScrollBar();
}

TRect TJvDisplayMemo::InnerRect() const {
  const int edge = borderStyle_ == TBorderStyle::Single ? TScrollBarPainter::kSunkenEdge : 0;
  // A control smaller than its two edges gives an empty rectangle, not one whose right side lies
  // left of its left side.
  return {edge, edge, std::max(edge, Width() - edge), std::max(edge, Height() - edge)};
}

TRect TJvDisplayMemo::TextRect() const {
  return scrollBar_.ContentRect(InnerRect(), ScrollBarShown());
}

int TJvDisplayMemo::WrapWidth() const {
  return std::max(0, TextRect().Width() - kLeftMargin - kRightMargin);
}

int TJvDisplayMemo::LineHeight() {
  // At least 1, because PageLines divides by it and the paint loop steps down by it.
  return std::max(1, TFontFace::For(Font()).CellHeight());
}

int TJvDisplayMemo::PageLines() {
  // Only whole lines count: an area 85 high with lines of 13 makes a page of 6, though Paint also
  // draws the part of a seventh. The minimum of 1 keeps the page keys moving in a very low
  // control.
  return std::max(1, TextRect().Height() / LineHeight());
}

// The text or the font changed: the lines are made again, and the scroll bar follows them at
// once (a press may come before the next paint). A new width is noticed by EnsureLayout itself.
void TJvDisplayMemo::LayoutChanged() {
  // Marked stale before the scroll bar is synced, since that sync counts the lines and would
  // otherwise place the bar by the old ones.
  layoutValid_ = false;
  SyncScrollBar();
  Invalidate();
}

void TJvDisplayMemo::EnsureLayout() {
  const int width = WrapWidth();
  // Unwrapped lines do not depend on the width, so a resize rebuilds the layout only when wrapping
  // is on.
  if (layoutValid_ && (!wordWrap_ || width == layoutWidth_)) return;
  TFontFace& face = TFontFace::For(Font());
  lines_ = WrapText(
      text_, width, [&face](unsigned char ch) { return face.Glyph(ch).advance; }, wordWrap_);
  // The flag and the width are stored before LineCount is called below: it calls EnsureLayout
  // again, which would recurse without end if the layout still looked stale.
  layoutValid_ = true;
  layoutWidth_ = width;
  widestLine_ = 0;
  for (const std::string& line : lines_) widestLine_ = std::max(widestLine_, face.TextWidth(line));
  // Fewer lines may leave the view past the end: with 10 lines and a page of 4, the top line is
  // held to 6 at most.
  topLine_ = std::clamp(topLine_, 0, std::max(0, LineCount() - PageLines()));
}

int TJvDisplayMemo::LineCount() {
  EnsureLayout();
  return static_cast<int>(lines_.size());
}

const std::string& TJvDisplayMemo::Line(int index) {
  // LineCount brings the layout up to date before the index is used. The returned reference points
  // into lines_, so it must not be kept across a change of layout.
  if (index < 0 || index >= LineCount()) throw EStringListError(Messages::ListIndexError(index));
  return lines_[static_cast<size_t>(index)];
}

void TJvDisplayMemo::SetTopLine(int line) {
  line = std::clamp(line, 0, std::max(0, LineCount() - PageLines()));
  if (line == topLine_) return;
  topLine_ = line;
  SyncScrollBar();
  Invalidate();
}

void TJvDisplayMemo::ScrollSideways(int columns) {
  // Wrapped lines never reach past the edge: there is nothing to the side to scroll to.
  if (wordWrap_) return;
  EnsureLayout();
  const int column = std::max(1, TFontFace::For(Font()).TextWidth("x"));
  // How far the widest line and its margins stick out of the text area: a line of 300 in an area
  // of 181 leaves 123 to scroll. It is negative when everything fits, which the clamp turns into
  // no scrolling.
  const int widest = widestLine_ + kLeftMargin + kRightMargin - TextRect().Width();
  const int x = std::clamp(scrollX_ + columns * column, 0, std::max(0, widest));
  if (x == scrollX_) return;
  scrollX_ = x;
  Invalidate();
}

void TJvDisplayMemo::SyncScrollBar() {
  // The bar's range is counted in lines, which are measured in the font.
  if (TFontFace::Deferred()) return;
  scrollBar_.Place(InnerRect(), LineCount(), PageLines(), topLine_);
}

void TJvDisplayMemo::Paint(TCanvas& canvas) {
  EnsureLayout();
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
  if (borderStyle_ == TBorderStyle::Single)
    TScrollBarPainter::PaintSunkenEdge(canvas, ClientRect());
  const TRect area = TextRect();
  TCanvas text = canvas.Clipped(area);
  text.Font().Assign(Font());
  if (!Enabled()) text.Font().SetColor(clGrayText);
  text.Brush().Style = TBrushStyle::Clear;
  const int lineHeight = LineHeight();
  // Goes on while a line's top is inside the area, so the last line may be cut by the clipping.
  for (int i = topLine_, y = area.Top; i < LineCount() && y < area.Bottom; ++i, y += lineHeight) {
    text.TextOut(area.Left + kLeftMargin - scrollX_, y, lines_[static_cast<size_t>(i)]);
  }
  if (ScrollBarShown()) scrollBar_.Paint(canvas);
}

void TJvDisplayMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (ScrollBarShown()) {
      // The bar is placed again before the press is tested against it, because earlier syncs
      // return without placing it while fonts are deferred.
      SyncScrollBar();
      if (scrollBar_.MouseDown(x, y)) return;
    }
    // Only the focus: no caret to place and no selection to start.
    if (!Focused() && CanFocus()) SetFocus();
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TJvDisplayMemo::MouseMove(TShiftState shift, int x, int y) {
  if (scrollBar_.MouseMove(x, y)) return;
  TWinControl::MouseMove(shift, x, y);
}

void TJvDisplayMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && scrollBar_.MouseUp()) return;
  // The menu opens on release, and only if the pointer is still inside the control.
  if (button == mbRight && popupMenu_ != nullptr && ClientRect().Contains(x, y))
    popupMenu_->Popup(*this, x, y);
  TWinControl::MouseUp(button, shift, x, y);
}

void TJvDisplayMemo::MouseWheel(int delta) {
  SetTopLine(topLine_ - kWheelLines * delta);
}

void TJvDisplayMemo::CopyToClipboard() {
  // The whole text is copied, as nothing can be selected; an empty text leaves the clipboard as it
  // was.
  if (!text_.empty() && Application.HasBackend()) Application.Backend().SetClipboardText(text_);
}

void TJvDisplayMemo::KeyDown(uint16_t& key, TShiftState shift) {
  // The base class goes first and gets the key by reference, so a key it changes is what the caret
  // and the scrolling below see.
  TWinControl::KeyDown(key, shift);
  const bool ctrl = (shift & ssCtrl) != 0;
  // The caret moves apart from the view: plain Home takes the caret to the start of its line,
  // while the switch below scrolls to the top of the text.
  MoveCaret(key, ctrl);
  if (ctrl && (key == 'C' || key == VK::Insert)) {
    CopyToClipboard();
    return;
  }
  if (((key == VK::F10 && (shift & ssShift)) || key == VK::Apps) && popupMenu_ != nullptr) {
    popupMenu_->Popup(*this, kLeftMargin, 0, true);
    return;
  }
  switch (key) {
    case VK::Prior:
      SetTopLine(topLine_ - PageLines());
      break;
    case VK::Next:
      SetTopLine(topLine_ + PageLines());
      break;
    case VK::Home:
      SetTopLine(0);
      break;
    case VK::End:
      SetTopLine(LineCount());
      break;
    case VK::Up:
      SetTopLine(topLine_ - 1);
      break;
    case VK::Down:
      SetTopLine(topLine_ + 1);
      break;
    case VK::Left:
      ScrollSideways(-1);
      break;
    case VK::Right:
      ScrollSideways(1);
      break;
    default:
      break;
  }
}

// The caret follows the keys as it would in a read-only text view that showed it: by
// characters, by words with Ctrl, by the lines shown and by pages. Nothing on the screen shows it
// move, so the tree is told that the pane changed for each move.
void TJvDisplayMemo::MoveCaret(uint16_t key, bool ctrl) {
  const int before = caret_;
  const std::string text = AccessibleText();
  const int length = static_cast<int>(text.size());
  int column = 0;
  // The column is taken afresh from the caret on each key, not remembered: passing through a line
  // of 4 characters from column 10 leaves the caret near column 4 on the lines after it.
  const int line = CaretLine(caret_, column);
  switch (key) {
    case VK::Left:
      caret_ = ctrl ? PreviousWordStart(text, caret_) : std::max(0, caret_ - 1);
      break;
    case VK::Right:
      caret_ = ctrl ? NextWordEnd(text, caret_) : std::min(length, caret_ + 1);
      break;
    case VK::Up:
      MoveCaretToLine(line - 1, column);
      break;
    case VK::Down:
      MoveCaretToLine(line + 1, column);
      break;
    case VK::Prior:
      MoveCaretToLine(line - PageLines(), column);
      break;
    case VK::Next:
      MoveCaretToLine(line + PageLines(), column);
      break;
    case VK::Home:
      if (ctrl) {
        caret_ = 0;
      } else {
        MoveCaretToLine(line, 0);
      }
      break;
    case VK::End:
      if (ctrl) {
        caret_ = length;
      } else {
        // The text's length is a column no line can exceed, so MoveCaretToLine cuts it to the
        // line's own end.
        MoveCaretToLine(line, length);
      }
      break;
    default:
      break;
  }
  if (caret_ != before) Application.Accessibility().Touched(*this);
}

void TJvDisplayMemo::KeyUp(uint16_t& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
}

// Nothing typed ever reaches the text.
void TJvDisplayMemo::KeyPress(char&) {}

// Design values go through the ordinary setters, so WordWrap and Lines may come in either order:
// each change marks the layout stale.
void TJvDisplayMemo::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TJvDisplayMemo, TWinControl>("TJvDisplayMemo");
  r.RegisterProperty<TJvDisplayMemo>("BorderStyle", [](TJvDisplayMemo& m, const TDesignValue& v) {
    m.SetBorderStyle(DesignEnum<TBorderStyle>(
        v, {{"bsNone", TBorderStyle::None}, {"bsSingle", TBorderStyle::Single}}));
  });
  r.RegisterProperty<TJvDisplayMemo>("ScrollBars", [](TJvDisplayMemo& m, const TDesignValue& v) {
    m.SetScrollBars(DesignEnum<TScrollStyle>(v, {{"ssNone", TScrollStyle::None},
                                                 {"ssVertical", TScrollStyle::Vertical},
                                                 {"ssHorizontal", TScrollStyle::Horizontal},
                                                 {"ssBoth", TScrollStyle::Both}}));
  });
  r.RegisterProperty<TJvDisplayMemo>(
      "WordWrap", [](TJvDisplayMemo& m, const TDesignValue& v) { m.SetWordWrap(v.Bool()); });
  r.RegisterProperty<TJvDisplayMemo>(
      "Lines", [](TJvDisplayMemo& m, const TDesignValue& v) { m.SetLines(v.Strings()); });
}
