/*
 * Changes font attributes and calls OnChange only when a value differs: the setters learn this
 * from Store, Assign from SameAs.
 */
#include "platform/graphics/font.h"

namespace {
template <typename T>
bool Store(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
  if (Store(name_, name)) Changed();
}
void TFont::SetHeight(int height) {
  if (Store(height_, height)) Changed();
}
void TFont::SetCharset(int charset) {
  if (Store(charset_, charset)) Changed();
}
void TFont::SetColor(TColor color) {
  if (Store(color_, color)) Changed();
}
void TFont::SetStyle(TFontStyles style) {
  if (Store(style_, style)) Changed();
}
void TFont::SetQuality(TFontQuality quality) {
  if (Store(quality_, quality)) Changed();
}

// OnChange is not compared, as it is no part of the description.
bool TFont::SameAs(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && charset_ == o.charset_ && color_ == o.color_ &&
         style_ == o.style_ && quality_ == o.quality_;
}

void TFont::Assign(const TFont& other) {
  // Also covers assigning a font to itself.
  if (SameAs(other)) return;
  name_ = other.name_;
  height_ = other.height_;
  charset_ = other.charset_;
  color_ = other.color_;
  style_ = other.style_;
  quality_ = other.quality_;
  // Called after the last field is set, so the handler sees the complete new font; this object's
  // own OnChange stays in place.
  Changed();
}
