#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFont;

// The module the program's build or install put the font libraries' table in (font_libraries.h),
// loaded when the first face is wanted; unset, the table linked in.
void SetFontModulePath(std::string path);

// One rendered glyph: coverage 0..255 per pixel (only 0 and 255 for unsmoothed text).
struct TGlyph {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;
};

// A font resolved to a face file at one pixel size, with its glyphs rendered once and kept.
class TFontFace {
 public:
  // The face for a font description; faces are shared and live as long as the program.
  static TFontFace& For(const TFont& font);

  // Reading the font configuration is the slowest step of the first text drawn, and a window
  // whose first frame shows no text need not wait for it. While faces are deferred, controls
  // keep the sizes they were given instead of measuring their text, and measure when told that
  // faces are ready (TControl::FacesReady). A face asked for meanwhile is still loaded.
  static void SetDeferred(bool deferred);
  static bool Deferred();

  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int CellHeight() const { return ascent_ + descent_; }
  const std::string& Family() const { return family_; }
  // The glyph of a cp1250 byte.
  const TGlyph& Glyph(unsigned char ch);
  int TextWidth(std::string_view text);

  TFontFace(const std::string& file, int index, const std::string& family, int pixelHeight,
            bool bold, bool mono);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

 private:
  void Render(unsigned char ch, TGlyph& glyph);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string family_;
  bool bold_ = false;
  bool mono_ = false;
  int ascent_ = 0;
  int descent_ = 0;
  std::array<bool, 256> rendered_{};
  std::array<TGlyph, 256> glyphs_;
};
