#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

// The font libraries' functions the engine calls, as one table. FreeType and fontconfig, with
// the half-dozen libraries they bring, cost the program nearly a millisecond of loading at
// every start, and the first frame draws no text: the program loads them when the first face
// is wanted, from a module of its own that holds this table. The tests link the table in.
struct TFontLibraries {
  decltype(&::FT_Init_FreeType) FT_Init_FreeType;
  decltype(&::FT_Open_Face) FT_Open_Face;
  decltype(&::FT_New_Size) FT_New_Size;
  decltype(&::FT_Done_Size) FT_Done_Size;
  decltype(&::FT_Activate_Size) FT_Activate_Size;
  decltype(&::FT_Set_Pixel_Sizes) FT_Set_Pixel_Sizes;
  decltype(&::FT_Load_Char) FT_Load_Char;
  decltype(&::FT_Render_Glyph) FT_Render_Glyph;
  decltype(&::FT_GlyphSlot_Embolden) FT_GlyphSlot_Embolden;
  decltype(&::FcPatternCreate) FcPatternCreate;
  decltype(&::FcPatternDestroy) FcPatternDestroy;
  decltype(&::FcPatternAddString) FcPatternAddString;
  decltype(&::FcPatternAddInteger) FcPatternAddInteger;
  decltype(&::FcPatternGetString) FcPatternGetString;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
  decltype(&::FcFontMatch) FcFontMatch;
  decltype(&::FcFontSort) FcFontSort;
  decltype(&::FcFontSetDestroy) FcFontSetDestroy;
};

// The table, loaded on first use. Null where it cannot be had: the reason has been written to
// stderr, once, and no face is found.
const TFontLibraries* FontLibraries();
