#pragma once

#include <string>

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// What a single-line edit holds and how its keys change it, apart from any drawing: cp1250 text,
// a selection from the anchor to the caret (either may be the larger; positions count characters
// from 0 to the text's length), one level of undo, the character case and a length limit. Each
// change reports whether it did anything, so the edit redraws and restarts its caret only then.
class TEditBuffer {
 public:
  // The most characters a field holds: a single-line edit's usual limit on the desktop, far past
  // any search, and short enough that measuring and drawing the text stay cheap whatever is
  // pasted or dropped. What goes beyond it is cut off.
  static constexpr int kMaxLength = 32767;

  const std::string& Text() const { return text_; }
  // Text set by the program: the caret stays where it was, as far as the text allows, and there
  // is nothing to undo afterwards. Returns false when the text, in the buffer's case, is the same.
  [[nodiscard]] bool SetText(const std::string& text);
  TEditCharCase CharCase() const { return charCase_; }
  // Recases the text at once; returns false when the case is the same.
  [[nodiscard]] bool SetCharCase(TEditCharCase charCase);

  int Caret() const { return caret_; }
  int Anchor() const { return anchor_; }
  int SelStart() const;
  int SelLength() const;
  std::string SelText() const;
  // Both ends are brought into the text. Like every move, it ends a run of typing or deleting.
  void SetSelection(int anchor, int caret);
  void SelectAll();
  // The word, the run of blanks or the punctuation at `position`; past the end, the last one.
  void SelectWordAt(int position);
  // Moves the caret; with `extend` the anchor stays, so the selection grows or shrinks.
  void MoveCaret(int position, bool extend);
  // One character or, with `word`, one word left or right. Without `extend` a selection collapses
  // to its own end on that side instead.
  void MoveLeft(bool extend, bool word);
  void MoveRight(bool extend, bool word);

  // One typed character, over the selection. Control characters are not typed.
  [[nodiscard]] bool Type(char ch);
  // The first line of `text` over the selection, without control characters; an empty first
  // line pastes nothing.
  [[nodiscard]] bool Paste(const std::string& text);
  // Backspace and Delete: the selection if there is one, else one character or, with `word`, back
  // to the start of this word or on to the start of the next.
  [[nodiscard]] bool Backspace(bool word);
  [[nodiscard]] bool Delete(bool word);
  // Deletes the selection; false when nothing is selected.
  [[nodiscard]] bool DeleteSelection();

  bool CanUndo() const { return canUndo_; }
  // Swaps the text with what it was before the last change, so a second undo redoes.
  [[nodiscard]] bool Undo();

 private:
  // What one undo brings back. Runs of typing, of Backspace and of Delete each undo as a whole.
  enum TEditKind { ekNone, ekTyping, ekBack, ekDelete, ekOther };
  struct TSnapshot {
    std::string text;
    int caret = 0;
    int anchor = 0;
  };

  int Length() const { return static_cast<int>(text_.size()); }
  std::string Cased(const std::string& text) const;
  void Remember(TEditKind kind);
  [[nodiscard]] bool Insert(const std::string& text, TEditKind kind);
  [[nodiscard]] bool DeleteKey(bool forward, bool word);
  void EraseSelection();
  int WordStart(int position) const;
  int WordEnd(int position) const;
  int NextWordStart(int position) const;
  int PreviousWordStart(int position) const;

  std::string text_;
  TEditCharCase charCase_ = ecNormal;
  int caret_ = 0;
  int anchor_ = 0;
  TSnapshot undo_;
  bool canUndo_ = false;
  TEditKind lastEdit_ = ekNone;
};
