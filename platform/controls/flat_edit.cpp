/*
 * Draws a bordered one-line text field and turns mouse, keyboard, menu and clipboard actions into
 * calls on buffer_, which holds the text, caret and selection. Actions that move the caret end in
 * RestartBlink, while edits hand the buffer's result to Changed. Paint settles scroll_, the
 * sideways offset in pixels, and PositionAt, AccessibleCharRect and the keyboard menu reuse it to
 * map between characters and places. These four must agree on the frame, the margin and the glyph
 * advances, or clicks and reported places drift away from the drawn text.
 */
#include "platform/controls/flat_edit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/cp1250.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/form.h"
#include "platform/ui/popup_menu.h"

namespace {
// Pixels kept free on each side for the border and its inset; with kTextMargin the text starts at
// x = 4 when nothing is scrolled.
constexpr int kFrame = 3;
constexpr int kTextMargin = 1;
// The time between two toggles, so a full on-and-off cycle lasts 1060 ms.
constexpr uint32_t kCaretBlinkMs = 530;
// The context menu's rows.
enum { miUndo, miSeparator1, miCut, miCopy, miPaste, miDelete, miSeparator2, miSelectAll };
// The usual double-click time and how far the pointer may wander between the presses.
constexpr uint64_t kDoubleClickMs = 500;
// Measured in pixels on each axis separately, from the previous press.
constexpr int kDoubleClickSlop = 2;

}  // namespace

TFlatEdit::TFlatEdit(TComponent* owner) : TWinControl(owner), blink_(nullptr), menu_(nullptr) {
  SetBounds(0, 0, 121, 19);
  SetColor(clWindow);
  blink_.SetEnabled(false);
  blink_.SetInterval(kCaretBlinkMs);
  blink_.SetOnTimer([this](TObject*) {
    // The timer only flips the flag; Paint also wants the focus and an empty selection before it
    // draws the caret.
    caretVisible_ = !caretVisible_;
    Invalidate();
  });
  // Commands from the menu change the text with no key release after them.
  auto edit = [this](void (TFlatEdit::*action)()) {
    return [this, action](TObject*) {
      (this->*action)();
      EditedWithoutKey();
    };
  };
  // The rows must be added in the order of the mi... enumerators, separators included, because
  // UpdateContextMenu addresses them by that index.
  menu_.AddItem("Cofnij", edit(&TFlatEdit::Undo));
  menu_.AddSeparator();
  menu_.AddItem("Wytnij", edit(&TFlatEdit::CutToClipboard));
  // Copying and selecting leave the text as it is, so these two rows do not go through the edit
  // wrapper and raise no OnEditWithoutKey.
  menu_.AddItem("Kopiuj", [this](TObject*) { CopyToClipboard(); });
  menu_.AddItem("Wklej", edit(&TFlatEdit::PasteFromClipboard));
  // The literal is UTF-8 while the controls work in cp1250, hence the conversion for the accented
  // letter.
  menu_.AddItem(Utf8ToCp1250("Usuń"), edit(&TFlatEdit::ClearSelection));
  menu_.AddSeparator();
  menu_.AddItem("Zaznacz wszystko", [this](TObject*) {
    SelectAll();
    OfferSelection();
  });
  // Row states are worked out as the menu opens, since selection and clipboard may have changed
  // since the last time.
  menu_.OnPopup = [this](TObject*) { UpdateContextMenu(); };
}

TFlatEdit::~TFlatEdit() {
  // The menu may be open over the form: it leaves while the edit is still whole.
  menu_.CloseUp();
}

void TFlatEdit::SetText(const std::string& text) {
  if (buffer_.SetText(text)) Invalidate();
}

void TFlatEdit::SetCharCase(TEditCharCase charCase) {
  if (buffer_.SetCharCase(charCase)) Invalidate();
}

TColor TFlatEdit::FillColor() const {
  // Hovering lights the field in the same colour as the focus does.
  return ShowsFocus() || hovered_ ? colorFocused_ : colorFlat_;
}

void TFlatEdit::SetSelection(int anchor, int caret) {
  buffer_.SetSelection(anchor, caret);
  RestartBlink();
}

void TFlatEdit::SelectAll() {
  buffer_.SelectAll();
  RestartBlink();
}

void TFlatEdit::Loaded() {
  TWinControl::Loaded();
  AdjustHeight();
}

void TFlatEdit::FontChanged() {
  TWinControl::FontChanged();
  AdjustHeight();
}

void TFlatEdit::AdjustHeight() {
  // Skipped while the form is loading; Loaded calls this again once the font from the design is in
  // place.
  if (Loading() || TFontFace::Deferred()) return;
  // The height follows the font: a cell of 13 pixels gives 13 + 2 * 3 = 19.
  SetHeight(TFontFace::For(Font()).CellHeight() + 2 * kFrame);
}

void TFlatEdit::DoEnter() {
  SelectAll();
}

void TFlatEdit::DoExit() {
  blink_.SetEnabled(false);
  caretVisible_ = false;
  // Collapsing onto the caret drops the selection but keeps the caret's place, and it also ends
  // the current undo run.
  buffer_.SetSelection(buffer_.Caret(), buffer_.Caret());
  selectingWithMouse_ = false;
  Invalidate();
}

void TFlatEdit::WindowActivationChanged() {
  // The selection stays in the buffer when the window goes inactive; Paint just stops highlighting
  // it until the focus shows again.
  if (ShowsFocus()) {
    RestartBlink();
  } else {
    blink_.SetEnabled(false);
    caretVisible_ = false;
    Invalidate();
  }
}

void TFlatEdit::RestartBlink() {
  caretVisible_ = true;
  // Switching the timer off and on starts a fresh interval, so the caret stays solid while keys
  // keep coming. Without visible focus the timer stays off.
  blink_.SetEnabled(false);
  if (ShowsFocus()) blink_.SetEnabled(true);
  Invalidate();
}

void TFlatEdit::MouseEnter() {
  const TForm* form = Form();
  if (form == nullptr || !form->Active()) return;
  // While another flat edit holds the focus only that one is lit.
  if (dynamic_cast<const TFlatEdit*>(form->ActiveControl()) != nullptr) return;
  hovered_ = true;
  Invalidate();
}

void TFlatEdit::MouseLeave() {
  if (!hovered_) return;
  hovered_ = false;
  Invalidate();
}

int TFlatEdit::PositionAt(int x) {
  TFontFace& face = TFontFace::For(Font());
  // Turns the control's x into a distance from the start of the text, undoing the offset Paint
  // adds.
  const int target = x - kFrame - kTextMargin + scroll_;
  int pos = 0;
  int width = 0;
  for (char ch : buffer_.Text()) {
    const int advance = face.Glyph(static_cast<unsigned char>(ch)).advance;
    // The boundary lies at the middle of each glyph. With two glyphs 8 pixels wide, a target of 11
    // stops before the second (8 + 4 > 11) and gives 1, while 12 passes it and gives 2.
    if (width + advance / 2 > target) break;
    width += advance;
    ++pos;
  }
  return pos;
}

// Presses close together in time and place count up: one places the caret, two select a word,
// three select everything, and a fourth starts again.
int TFlatEdit::CountClick(int x, int y) {
  // Without a backend the time is 0 for every press, so only the distance separates clicks.
  const uint64_t now = Application.HasBackend() ? Application.Backend().NowMs() : 0;
  const bool near = std::abs(x - lastClickAt_.X) <= kDoubleClickSlop &&
                    std::abs(y - lastClickAt_.Y) <= kDoubleClickSlop;
  if (clickCount_ > 0 && clickCount_ < 3 && near && now - lastClickMs_ <= kDoubleClickMs) {
    ++clickCount_;
  } else {
    clickCount_ = 1;
  }
  // Time and place are stored on every press, so each click is compared with the one just before
  // it, not with the first of the series.
  lastClickMs_ = now;
  lastClickAt_ = {x, y};
  return clickCount_;
}

void TFlatEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbMiddle) PastePrimarySelection(x);
  if (button == mbLeft) {
    // The focus comes first because DoEnter selects the whole text; the click handling below then
    // replaces that selection with its own.
    if (!Focused() && CanFocus()) SetFocus();
    switch (CountClick(x, y)) {
      case 2:
        buffer_.SelectWordAt(PositionAt(x));
        RestartBlink();
        // Dragging stays off after a double or triple click, otherwise the slightest movement
        // would shrink the selection to the pointer.
        selectingWithMouse_ = false;
        break;
      case 3:
        SelectAll();
        selectingWithMouse_ = false;
        break;
      default:
        // With Shift the anchor stays put, so the click extends the existing selection.
        MoveCaret(PositionAt(x), (shift & ssShift) != 0);
        selectingWithMouse_ = true;
        break;
    }
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TFlatEdit::MouseMove(TShiftState shift, int x, int y) {
  if ((shift & ssLeft) && selectingWithMouse_ && Focused()) MoveCaret(PositionAt(x), true);
  // Clears the drag when the button turns out to be up, in case its release did not arrive here.
  if (!(shift & ssLeft)) selectingWithMouse_ = false;
  TWinControl::MouseMove(shift, x, y);
}

void TFlatEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    selectingWithMouse_ = false;
    // Offered on release rather than on each move, so a drag hands over its final selection once.
    OfferSelection();
  }
  if (button == mbRight && ClientRect().Contains(x, y)) ShowContextMenu(x, y, false);
  TWinControl::MouseUp(button, shift, x, y);
}

void TFlatEdit::MoveCaret(int position, bool extend) {
  buffer_.MoveCaret(position, extend);
  RestartBlink();
}

// What is selected is offered to other programs, as the desktop's convention has it.
void TFlatEdit::OfferSelection() {
  // An empty selection offers nothing, which leaves the text offered earlier in place.
  if (SelLength() > 0 && Application.HasBackend())
    Application.Backend().SetPrimarySelectionText(SelText());
}

void TFlatEdit::UpdateContextMenu() {
  const bool selected = SelLength() > 0;
  menu_.SetItemEnabled(miUndo, CanUndo());
  menu_.SetItemEnabled(miCut, selected);
  menu_.SetItemEnabled(miCopy, selected);
  menu_.SetItemEnabled(miDelete, selected);
  menu_.SetItemEnabled(miPaste,
                       Application.HasBackend() && Application.Backend().ClipboardHasText());
  // Greyed once everything is selected, and also for an empty field, where 0 < 0 is false.
  menu_.SetItemEnabled(miSelectAll, SelLength() < static_cast<int>(Text().size()));
}

void TFlatEdit::ShowContextMenu(int x, int y, bool byKeyboard) {
  // DoEnter selects everything when the field gains the focus here, so the menu then opens with
  // the whole text selected.
  if (!Focused() && CanFocus()) SetFocus();
  menu_.Font().Assign(Font());
  menu_.SetColor(colorFlat_);
  menu_.Popup(*this, x, y, byKeyboard);
}

void TFlatEdit::EditedWithoutKey() {
  if (OnEditWithoutKey) OnEditWithoutKey(this);
}

void TFlatEdit::Undo() {
  Changed(buffer_.Undo());
}

void TFlatEdit::ClearSelection() {
  Changed(buffer_.DeleteSelection());
}

void TFlatEdit::PasteText(const std::string& text) {
  Changed(buffer_.Paste(text));
}

// The desktop's convention: the middle button pastes what is selected anywhere, at the place
// clicked rather than over this field's own selection.
void TFlatEdit::PastePrimarySelection(int x) {
  if (!Application.HasBackend()) return;
  const std::string text = Application.Backend().PrimarySelectionText();
  if (!Focused() && CanFocus()) SetFocus();
  // Collapses whatever is selected, including the select-all from DoEnter; otherwise the paste
  // would replace the whole field.
  MoveCaret(PositionAt(x), false);
  PasteText(text);
  // Raised even if the paste changed nothing, as with the menu's editing commands, so a handler
  // should compare the text itself if that matters.
  EditedWithoutKey();
}

void TFlatEdit::PasteFromClipboard() {
  if (Application.HasBackend()) PasteText(Application.Backend().ClipboardText());
}

void TFlatEdit::CopyToClipboard() {
  if (SelLength() > 0 && Application.HasBackend())
    Application.Backend().SetClipboardText(SelText());
}

void TFlatEdit::CutToClipboard() {
  // Returning here keeps an empty selection from touching the clipboard; the copy below must
  // precede the deletion, which discards the selected text.
  if (SelLength() == 0) return;
  CopyToClipboard();
  ClearSelection();
}

void TFlatEdit::KeyDown(uint16_t& key, TShiftState shift) {
  // The base class takes the key by reference and goes first, so the switch acts on whatever value
  // it leaves.
  TWinControl::KeyDown(key, shift);
  const bool extend = (shift & ssShift) != 0;
  const bool ctrl = (shift & ssCtrl) != 0;
  switch (key) {
    case VK::Left:
      buffer_.MoveLeft(extend, ctrl);
      RestartBlink();
      break;
    case VK::Right:
      buffer_.MoveRight(extend, ctrl);
      RestartBlink();
      break;
    case VK::Home:
      MoveCaret(0, extend);
      break;
    case VK::End:
      MoveCaret(static_cast<int>(Text().size()), extend);
      break;
    case VK::Delete:
      // Shift+Delete is the older shortcut for cutting and wins over Ctrl; with nothing selected
      // it does nothing.
      if (extend) {
        CutToClipboard();
      } else {
        Changed(buffer_.Delete(ctrl));
      }
      break;
    case VK::Back:
      Changed(buffer_.Backspace(ctrl));
      break;
    case VK::Insert:
      // Ctrl+Insert copies and Shift+Insert pastes; with both held, only the copy happens.
      if (ctrl) CopyToClipboard();
      if (extend && !ctrl) PasteFromClipboard();
      break;
    case 'A':
      // A plain letter returns here and is typed through KeyPress instead.
      if (!ctrl) return;
      SelectAll();
      break;
    case 'C':
      if (!ctrl) return;
      CopyToClipboard();
      break;
    case 'V':
      if (!ctrl) return;
      PasteFromClipboard();
      break;
    case 'X':
      if (!ctrl) return;
      CutToClipboard();
      break;
    case 'Z':
      if (!ctrl) return;
      Undo();
      break;
    case VK::Apps:  // the Menu key, as Shift+F10
    case VK::F10:
      if (key == VK::F10 && !extend) return;
      // Opens the menu at the caret: the width of the text before it, shifted by the same frame,
      // margin and scroll as in Paint.
      ShowContextMenu(kFrame + kTextMargin - scroll_ +
                          TFontFace::For(Font()).TextWidth(
                              std::string_view(Text()).substr(0, static_cast<size_t>(CaretPos()))),
                      Height() - kFrame, true);
      return;
    default:
      return;
  }
  // Reached by the cases that break, so Shift+arrow, Shift+Home and Ctrl+A offer the new
  // selection; the cases that return skip it.
  if (extend || key == 'A') OfferSelection();
}

void TFlatEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  // Type refuses control characters, so the codes that Backspace or Ctrl+letter may send here add
  // nothing to what KeyDown did.
  Changed(buffer_.Type(key));
}

bool TFlatEdit::AccessibleSetSelection(int start, int end) {
  const int length = static_cast<int>(Text().size());
  // Offsets outside the text are refused, whereas SetSelection would quietly clamp them. start may
  // exceed end: it becomes the anchor and end the caret.
  if (start < 0 || end < 0 || start > length || end > length) return false;
  SetSelection(start, end);
  return true;
}

// Where the character is drawn, as Paint places it; characters scrolled out of the field have
// their places outside it.
TRect TFlatEdit::AccessibleCharRect(int offset) {
  const std::string& text = Text();
  // The offset equal to the length is a valid caret place but has no character, so it gets an
  // empty rectangle.
  if (offset < 0 || offset >= static_cast<int>(text.size())) return {};
  TFontFace& face = TFontFace::For(Font());
  const int x = kFrame + kTextMargin - scroll_ +
                face.TextWidth(std::string_view(text).substr(0, static_cast<size_t>(offset)));
  const int advance =
      face.Glyph(static_cast<unsigned char>(text[static_cast<size_t>(offset)])).advance;
  const int y = kFrame + (Height() - 2 * kFrame - face.CellHeight()) / 2;
  // At least one pixel wide, so a glyph without advance still has a place to report.
  return {x, y, x + std::max(1, advance), y + face.CellHeight()};
}

void TFlatEdit::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  const TColor fill = FillColor();
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = fill;
  canvas.FillRect(r);
  canvas.Brush().Color = colorBorder_;
  canvas.FrameRect(r);
  canvas.Font().Assign(Font());
  const std::string& chars = Text();
  const int caret = CaretPos();
  TFontFace& face = TFontFace::For(Font());
  // With a width of 121 this is 113. The caret's rightmost place is then 4 + 113 = 117, inside the
  // clip edge at 118, so the margin on the right leaves room for it.
  const int areaWidth = std::max(0, r.Width() - 2 * kFrame - 2 * kTextMargin);
  // Keep the caret inside the field: scroll the text sideways just enough.
  const int caretX = face.TextWidth(std::string_view(chars).substr(0, static_cast<size_t>(caret)));
  // For an area of 100 and a caret at 130, scroll_ becomes 30, which puts the caret at the right
  // edge.
  if (caretX - scroll_ > areaWidth) scroll_ = caretX - areaWidth;
  if (caretX < scroll_) scroll_ = caretX;
  // Pulls the text back when deletions leave a gap on the right: 110 pixels of text scrolled by 30
  // in an area of 100 go back to 10. The caret stays visible, as it never lies beyond the end of
  // the text.
  if (face.TextWidth(chars) - scroll_ < areaWidth)
    scroll_ = std::max(0, face.TextWidth(chars) - areaWidth);
  const TRect textArea{kFrame, kFrame, r.Right - kFrame, r.Bottom - kFrame};
  // Clipping keeps glyphs that are only partly in view from painting over the border.
  TCanvas text = canvas.Clipped(textArea);
  text.Font().Assign(Font());
  const int x0 = kFrame + kTextMargin - scroll_;
  const int y0 = kFrame + (textArea.Height() - face.CellHeight()) / 2;
  const int selFrom = SelStart();
  const int selTo = SelStart() + SelLength();
  int x = x0;
  // Walks from the first character to add up the advances, and stops once past the right edge, so
  // a long text costs little beyond what is visible.
  for (int i = 0; i < static_cast<int>(chars.size()) && x < textArea.Right; ++i) {
    const std::string_view ch(&chars[static_cast<size_t>(i)], 1);
    const int advance =
        face.Glyph(static_cast<unsigned char>(chars[static_cast<size_t>(i)])).advance;
    const bool selected = ShowsFocus() && i >= selFrom && i < selTo;
    if (x + advance > textArea.Left && x < textArea.Right) {
      text.Brush().Color = clHighlight;
      text.Font().SetColor(selected ? clHighlightText : Font().Color());
      if (selected) text.FillRect({x, y0, x + advance, y0 + face.CellHeight()});
      // The highlight is already filled, so the glyph is drawn with a clear brush over it; the
      // solid style must return before the next FillRect.
      text.Brush().Style = TBrushStyle::Clear;
      text.TextOut(x, y0, ch);
      text.Brush().Style = TBrushStyle::Solid;
    }
    x += advance;
  }
  // A selection hides the caret, since the highlight already marks the place.
  if (ShowsFocus() && caretVisible_ && SelLength() == 0) {
    const int cx = x0 + caretX;
    if (cx >= textArea.Left && cx < textArea.Right) {
      text.Brush().Color = Font().Color();
      text.FillRect({cx, y0, cx + 1, y0 + face.CellHeight()});
    }
  }
}

// Ties the names used in form designs to the setters, so loaded values take the same path as those
// set from code, including recasing and repainting.
void TFlatEdit::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TFlatEdit, TWinControl>("TFlatEdit");
  r.RegisterProperty<TFlatEdit>("Text",
                                [](TFlatEdit& e, const TDesignValue& v) { e.SetText(v.Str()); });
  r.RegisterProperty<TFlatEdit>("CharCase", [](TFlatEdit& e, const TDesignValue& v) {
    e.SetCharCase(DesignEnum<TEditCharCase>(
        v, {{"ecNormal", ecNormal}, {"ecUpperCase", ecUpperCase}, {"ecLowerCase", ecLowerCase}}));
  });
  r.RegisterProperty<TFlatEdit>("ColorFocused", [](TFlatEdit& e, const TDesignValue& v) {
    e.SetColorFocused(DesignColor(v));
  });
  r.RegisterProperty<TFlatEdit>(
      "ColorBorder", [](TFlatEdit& e, const TDesignValue& v) { e.SetColorBorder(DesignColor(v)); });
  r.RegisterProperty<TFlatEdit>(
      "ColorFlat", [](TFlatEdit& e, const TDesignValue& v) { e.SetColorFlat(DesignColor(v)); });
  r.RegisterEvent<TFlatEdit, TNotifyEvent>(
      "OnEditWithoutKey", [](TFlatEdit& e, const TNotifyEvent& h) { e.OnEditWithoutKey = h; });
}
