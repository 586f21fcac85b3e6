/*
 * Keeps the text, anchor and caret of a one-line field and applies each edit to them. Deletions
 * mark their range by moving the anchor and then go through EraseSelection, while typed and pasted
 * characters meet in Insert, which trims, recases and replaces the selection. Remember has to run
 * before the text is altered, because it copies the state that Undo later swaps back. lastEdit_
 * joins consecutive changes of one kind into a single undo step, and moving the caret or the
 * selection breaks that run.
 */
#include "platform/controls/edit_buffer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/cp1250.h"

namespace {

// Letters and digits make words; blanks part them; any other character is a word of its own kind,
// so "KOT," ends before the comma.
enum TCharClass { ccBlank, ccWord, ccPunctuation };

TCharClass ClassOf(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  if (byte == ' ' || byte == 0xA0) return ccBlank;
  const std::string one(1, ch);
  // A character counts as a letter when its two cases differ, which takes in accented letters;
  // 0xDF, the sharp s, has no capital in cp1250 and has to be named.
  if (std::isdigit(byte) || ch == '_' || byte == 0xDF || AnsiUpperCase(one) != AnsiLowerCase(one))
    return ccWord;
  return ccPunctuation;
}

bool IsControl(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte < 0x20 || byte == 0x7F;
}

// One line only: a paste stops at the first line break; tabs and other control characters have
// no place in a single line.
std::string FirstLine(const std::string& text) {
  // Without a line break find_first_of gives npos and substr takes the whole text.
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  std::erase_if(line, IsControl);
  return line;
}

}  // namespace

bool TEditBuffer::SetText(const std::string& text) {
  // Cutting and recasing come before the comparison, so setting "abc" on an upper-case buffer
  // holding "ABC" returns false and leaves caret, selection and undo alone.
  std::string cased = Cased(text.substr(0, kMaxLength));
  if (cased == text_) return false;
  text_ = std::move(cased);
  caret_ = anchor_ = std::min(caret_, Length());
  canUndo_ = false;
  lastEdit_ = ekNone;
  return true;
}

bool TEditBuffer::SetCharCase(TEditCharCase charCase) {
  if (charCase_ == charCase) return false;
  charCase_ = charCase;
  text_ = Cased(text_);
  return true;
}

std::string TEditBuffer::Cased(const std::string& text) const {
  if (charCase_ == ecUpperCase) return AnsiUpperCase(text);
  if (charCase_ == ecLowerCase) return AnsiLowerCase(text);
  return text;
}

int TEditBuffer::SelStart() const {
  return std::min(caret_, anchor_);
}

int TEditBuffer::SelLength() const {
  return std::abs(caret_ - anchor_);
}

std::string TEditBuffer::SelText() const {
  return text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

void TEditBuffer::SetSelection(int anchor, int caret) {
  anchor_ = std::clamp(anchor, 0, Length());
  caret_ = std::clamp(caret, 0, Length());
  lastEdit_ = ekNone;
}

void TEditBuffer::SelectAll() {
  SetSelection(0, Length());
}

void TEditBuffer::SelectWordAt(int position) {
  // Position 9 in a text of 5 becomes 4, the last character; in an empty text it becomes 0, where
  // WordStart and WordEnd both return 0.
  const int at = std::min(position, std::max(0, Length() - 1));
  SetSelection(WordStart(at), WordEnd(at));
}

void TEditBuffer::MoveCaret(int position, bool extend) {
  caret_ = std::clamp(position, 0, Length());
  if (!extend) anchor_ = caret_;
  lastEdit_ = ekNone;
}

void TEditBuffer::MoveLeft(bool extend, bool word) {
  if (word) {
    MoveCaret(PreviousWordStart(caret_), extend);
  } else if (SelLength() > 0 && !extend) {
    MoveCaret(SelStart(), false);
  } else {
    MoveCaret(caret_ - 1, extend);
  }
}

void TEditBuffer::MoveRight(bool extend, bool word) {
  if (word) {
    MoveCaret(NextWordStart(caret_), extend);
  } else if (SelLength() > 0 && !extend) {
    MoveCaret(SelStart() + SelLength(), false);
  } else {
    MoveCaret(caret_ + 1, extend);
  }
}

int TEditBuffer::WordStart(int position) const {
  if (position >= Length()) return position;
  const TCharClass cls = ClassOf(text_[static_cast<size_t>(position)]);
  while (position > 0 && ClassOf(text_[static_cast<size_t>(position - 1)]) == cls) --position;
  return position;
}

int TEditBuffer::WordEnd(int position) const {
  if (position >= Length()) return position;
  const TCharClass cls = ClassOf(text_[static_cast<size_t>(position)]);
  while (position < Length() && ClassOf(text_[static_cast<size_t>(position)]) == cls) ++position;
  return position;
}

// In "KOT, pies" position 0 leads to 3, the comma, and 3 leads to 5, past the comma and the blank.
int TEditBuffer::NextWordStart(int position) const {
  if (position < Length() && ClassOf(text_[static_cast<size_t>(position)]) != ccBlank)
    position = WordEnd(position);
  while (position < Length() && ClassOf(text_[static_cast<size_t>(position)]) == ccBlank)
    ++position;
  return position;
}

// The mirror of NextWordStart: in "KOT, pies" position 5 first steps back over the blank to 4,
// then WordStart(3) gives the comma at 3.
int TEditBuffer::PreviousWordStart(int position) const {
  while (position > 0 && ClassOf(text_[static_cast<size_t>(position - 1)]) == ccBlank) --position;
  return position > 0 ? WordStart(position - 1) : 0;
}

void TEditBuffer::Remember(TEditKind kind) {
  // Within a run the first snapshot stays, so one undo takes back the whole run; ekOther changes
  // never join up.
  if (kind == lastEdit_ && kind != ekOther) return;
  undo_ = {text_, caret_, anchor_};
  canUndo_ = true;
  lastEdit_ = kind;
}

bool TEditBuffer::Undo() {
  if (!canUndo_) return false;
  TSnapshot now{text_, caret_, anchor_};
  text_ = std::move(undo_.text);
  caret_ = undo_.caret;
  anchor_ = undo_.anchor;
  undo_ = std::move(now);
  lastEdit_ = ekNone;
  return true;
}

void TEditBuffer::EraseSelection() {
  const int from = SelStart();
  text_.erase(static_cast<size_t>(from), static_cast<size_t>(SelLength()));
  caret_ = anchor_ = from;
}

bool TEditBuffer::DeleteSelection() {
  if (SelLength() == 0) return false;
  Remember(ekOther);
  EraseSelection();
  return true;
}

bool TEditBuffer::DeleteKey(bool forward, bool word) {
  if (SelLength() == 0) {
    // Leaving before Remember keeps a key press at either end of the text from overwriting the
    // snapshot.
    if (forward ? caret_ >= Length() : caret_ <= 0) return false;
    if (word) {
      Remember(ekOther);
      anchor_ = forward ? NextWordStart(caret_) : PreviousWordStart(caret_);
    } else {
      Remember(forward ? ekDelete : ekBack);
      anchor_ = forward ? caret_ + 1 : caret_ - 1;
    }
  } else {
    Remember(ekOther);
  }
  EraseSelection();
  return true;
}

bool TEditBuffer::Backspace(bool word) {
  return DeleteKey(false, word);
}

bool TEditBuffer::Delete(bool word) {
  return DeleteKey(true, word);
}

bool TEditBuffer::Insert(const std::string& text, TEditKind kind) {
  // The selection is about to go, so its length counts as room: a full field with 5 characters
  // selected still accepts 5.
  const size_t room = static_cast<size_t>(kMaxLength - (Length() - SelLength()));
  const std::string cased = Cased(text.substr(0, room));
  if (cased.empty()) return false;
  // Typing over a selection starts a change of its own.
  Remember(SelLength() > 0 ? ekOther : kind);
  // Remember has just set ekOther if a selection was replaced; restoring ekTyping lets the next
  // characters join this change, so one undo brings back the selected text.
  if (kind == ekTyping) lastEdit_ = ekTyping;
  EraseSelection();
  text_.insert(static_cast<size_t>(caret_), cased);
  caret_ += static_cast<int>(cased.size());
  anchor_ = caret_;
  return true;
}

bool TEditBuffer::Type(char ch) {
  return !IsControl(ch) && Insert(std::string(1, ch), ekTyping);
}

bool TEditBuffer::Paste(const std::string& text) {
  return Insert(FirstLine(text), ekOther);
}
