#pragma once

#include <functional>
#include <string>

#include "platform/graphics/color.h"

constexpr int DEFAULT_CHARSET = 1;
constexpr int EASTEUROPE_CHARSET = 238;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Smoothing of the glyph edges; text drawn in a key colour must use fqNonAntialiased so that no
// blend of the key colour ever reaches the screen.
enum TFontQuality { fqDefault, fqNonAntialiased };

// A font description. Every change of an attribute is reported through OnChange, once.
class TFont {
 public:
  const std::string& Name() const { return name_; }
  // Negative: the character height in pixels; positive: the cell height in pixels.
  int Height() const { return height_; }
  int Charset() const { return charset_; }
  TColor Color() const { return color_; }
  TFontStyles Style() const { return style_; }
  TFontQuality Quality() const { return quality_; }

  void SetName(const std::string& name);
  void SetHeight(int height);
  void SetCharset(int charset);
  void SetColor(TColor color);
  void SetStyle(TFontStyles style);
  void SetQuality(TFontQuality quality);
  // Takes every attribute of `other`; reports one change when anything differed.
  void Assign(const TFont& other);
  bool SameAs(const TFont& other) const;

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  int charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  TFontQuality quality_ = fqDefault;
};
