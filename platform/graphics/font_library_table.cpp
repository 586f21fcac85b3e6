// The font libraries' table, linked against them: the program's font module, and the tests.
#include "platform/graphics/font_libraries.h"

namespace {

// Constant: made by the loader's relocations, with nothing to run, so the module needs no
// C++ runtime of its own.
constexpr TFontLibraries kTable{
    &FT_Init_FreeType,      &FT_Open_Face,       &FT_New_Size,         &FT_Done_Size,
    &FT_Activate_Size,      &FT_Set_Pixel_Sizes, &FT_Load_Char,        &FT_Render_Glyph,
    &FT_GlyphSlot_Embolden, &FcPatternCreate,    &FcPatternDestroy,    &FcPatternAddString,
    &FcPatternAddInteger,   &FcPatternGetString, &FcPatternGetInteger, &FcConfigSubstitute,
    &FcDefaultSubstitute,   &FcFontMatch,        &FcFontSort,          &FcFontSetDestroy,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TFontLibraries* onirka_font_libraries() {
  return &kTable;
}
