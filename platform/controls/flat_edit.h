#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/edit_buffer.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/timer.h"
#include "platform/ui/win_control.h"

class TDesignRegistry;

// A single-line edit that paints its own flat frame: the outer ring in ColorBorder, two rings and
// the field in ColorFocused while it has the focus or the mouse, else in ColorFlat. Its height
// follows its font. It edits as a standard single-line edit does: caret and selection by keys and
// mouse, the clipboard both ways, one level of undo. What the keys do to the text is the edit
// buffer's; the edit draws it and brings the mouse, the clipboard and the menu to it.
class TFlatEdit : public TWinControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TFlatEdit(TComponent* owner);
  ~TFlatEdit() override;

  const std::string& Text() const { return buffer_.Text(); }
  // Text set by the program: the caret stays where it was, as far as the text allows, and there
  // is nothing to undo afterwards.
  void SetText(const std::string& text);
  TEditCharCase CharCase() const { return buffer_.CharCase(); }
  void SetCharCase(TEditCharCase charCase);
  TColor ColorFocused() const { return colorFocused_; }
  void SetColorFocused(TColor c) { SetAndInvalidate(colorFocused_, c); }
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor c) { SetAndInvalidate(colorBorder_, c); }
  TColor ColorFlat() const { return colorFlat_; }
  void SetColorFlat(TColor c) { SetAndInvalidate(colorFlat_, c); }

  // The selection runs from the anchor to the caret; either may be the larger. Positions count
  // characters from 0 to the text's length.
  int SelStart() const { return buffer_.SelStart(); }
  int SelLength() const { return buffer_.SelLength(); }
  std::string SelText() const { return buffer_.SelText(); }
  int CaretPos() const { return buffer_.Caret(); }
  int AnchorPos() const { return buffer_.Anchor(); }
  void SetSelection(int anchor, int caret);
  void SelectAll();

  bool CanUndo() const { return buffer_.CanUndo(); }
  // Swaps the text with what it was before the last change, so a second undo redoes.
  void Undo();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  // Deletes the selected text.
  void ClearSelection();
  // Puts text in as a paste does: the first line only, over the selection, in the edit's case.
  void PasteText(const std::string& text);

  // The text changed by the mouse or the context menu: no key release follows such a change.
  TNotifyEvent OnEditWithoutKey;

  // The colour the field is filled with now.
  TColor FillColor() const;
  // The menu the right button (or Shift+F10) opens: undo, cut, copy, paste, delete, select all.
  TPopupMenu& ContextMenu() { return menu_; }

  bool AcceptsFocus() const override { return true; }
  void Loaded() override;
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Entry; }
  std::string AccessibleText() const override { return buffer_.Text(); }
  int AccessibleCaret() const override { return buffer_.Caret(); }
  std::pair<int, int> AccessibleSelection() const override {
    return {SelStart(), SelStart() + SelLength()};
  }
  bool AccessibleSetSelection(int start, int end) override;
  TRect AccessibleCharRect(int offset) override;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoEnter() override;
  void DoExit() override;
  void WindowActivationChanged() override;
  void FacesReady() override {
    TWinControl::FacesReady();
    AdjustHeight();
  }

 protected:
  void FontChanged() override;

 private:
  void AdjustHeight();
  // The text or the selection changed: show the caret at once and draw again.
  void Changed(bool changed) {
    if (changed) RestartBlink();
  }
  void MoveCaret(int position, bool extend);
  void OfferSelection();
  void EditedWithoutKey();
  void PastePrimarySelection(int x);
  int PositionAt(int x);
  int CountClick(int x, int y);
  void ShowContextMenu(int x, int y, bool byKeyboard);
  void UpdateContextMenu();
  void RestartBlink();

  TEditBuffer buffer_;
  TColor colorFocused_ = clWhite;
  TColor colorBorder_{0x008396A0};
  TColor colorFlat_ = clWhite;
  int scroll_ = 0;
  bool hovered_ = false;
  bool caretVisible_ = false;
  bool selectingWithMouse_ = false;
  uint64_t lastClickMs_ = 0;
  TPoint lastClickAt_;
  int clickCount_ = 0;
  TTimer blink_;
  TPopupMenu menu_;
};
