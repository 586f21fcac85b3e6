#include "platform/graphics/font_engine.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "platform/core/cp1250.h"
#include "platform/core/startup_trace.h"
#include "platform/graphics/font.h"
#include "platform/graphics/font_libraries.h"

namespace {

constexpr const char* kSubstituteFamily = "DejaVu Sans";

// Reached only once Resolve found the libraries there: every face comes through it.
const TFontLibraries& Fonts() {
  return *FontLibraries();
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    Fonts().FT_Init_FreeType(&lib);
    return lib;
  }();
  return library;
}

struct FaceFile {
  std::string file;
  int index = 0;
  std::string family;
  bool hasBold = false;
};

// What fontconfig is asked for a family, with the program's weight and slant.
FcPattern* RequestFor(const std::string& family, bool bold) {
  FcPattern* pattern = Fonts().FcPatternCreate();
  Fonts().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  Fonts().FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  Fonts().FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  Fonts().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  Fonts().FcDefaultSubstitute(pattern);
  return pattern;
}

FaceFile FaceFileOf(FcPattern* font) {
  FaceFile result;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  if (Fonts().FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
    result.file = reinterpret_cast<const char*>(file);
  }
  if (Fonts().FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
    result.family = reinterpret_cast<const char*>(family);
  }
  Fonts().FcPatternGetInteger(font, FC_INDEX, 0, &index);
  Fonts().FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
  result.index = index;
  result.hasBold = weight >= FC_WEIGHT_DEMIBOLD;
  return result;
}

// Asks fontconfig for a family; empty file when nothing matched at all.
FaceFile Match(const std::string& family, bool bold) {
  FaceFile result;
  FcPattern* pattern = RequestFor(family, bold);
  FcResult status = FcResultNoMatch;
  if (FcPattern* match = Fonts().FcFontMatch(nullptr, pattern, &status)) {
    result = FaceFileOf(match);
    Fonts().FcPatternDestroy(match);
  }
  Fonts().FcPatternDestroy(pattern);
  return result;
}

// FreeType reads the font through these rather than mapping the file: every page it touches in a
// mapping brings sixteen of its neighbours into the process's memory, most of a font of which a
// window draws a hundred glyphs. Read, it keeps the tables it needs and no more.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
  // A count of 0 asks whether the place can be sought: 0 for yes.
  if (count == 0) return offset > stream->size ? 1 : 0;
  const auto descriptor = static_cast<int>(stream->descriptor.value);
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n =
        pread(descriptor, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

void CloseFontFile(FT_Stream stream) {
  close(static_cast<int>(stream->descriptor.value));
  delete stream;
}

FT_Face OpenFace(const std::string& file, int index) {
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat st {};
  if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(descriptor);
    return nullptr;
  }
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(st.st_size);
  stream->descriptor.value = descriptor;
  stream->read = ReadFontFile;
  stream->close = CloseFontFile;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  // FreeType closes the stream itself, also when the face cannot be opened.
  if (Fonts().FT_Open_Face(Library(), &args, index, &face) != 0) return nullptr;
  return face;
}

// One face object for each font file, shared by every size drawn from it.
FT_Face SharedFace(const std::string& file, int index) {
  static std::map<std::pair<std::string, int>, FT_Face> opened;
  const auto key = std::make_pair(file, index);
  auto it = opened.find(key);
  if (it == opened.end()) it = opened.emplace(key, OpenFace(file, index)).first;
  return it->second;
}

// Fontconfig may offer a file that FreeType cannot open (a cache that outlived a changed file,
// a format FreeType was built without). Any other font the system has, the likest first, then
// draws the text: some text is better than none.
FaceFile FirstOpenable(bool bold) {
  FaceFile result;
  FcPattern* pattern = RequestFor(kSubstituteFamily, bold);
  FcResult status = FcResultNoMatch;
  FcFontSet* fonts = Fonts().FcFontSort(nullptr, pattern, FcFalse, nullptr, &status);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    const FaceFile candidate = FaceFileOf(fonts->fonts[i]);
    if (!candidate.file.empty() && SharedFace(candidate.file, candidate.index) != nullptr) {
      result = candidate;
      break;
    }
  }
  if (fonts != nullptr) Fonts().FcFontSetDestroy(fonts);
  Fonts().FcPatternDestroy(pattern);
  return result;
}

// The requested family when the system has it, else the one substitute, so that the window looks
// the same wherever the named fonts are missing.
FaceFile Resolve(const std::string& family, bool bold) {
  if (FontLibraries() == nullptr) return {};
  FaceFile face = Match(family, bold);
  if (strcasecmp(face.family.c_str(), family.c_str()) != 0) face = Match(kSubstituteFamily, bold);
  if (face.file.empty() || SharedFace(face.file, face.index) == nullptr) face = FirstOpenable(bold);
  return face;
}

int PixelHeightOf(const TFont& font, FT_Face face) {
  if (font.Height() < 0) return -font.Height();
  if (font.Height() == 0) return 11;
  // A positive height is the whole cell; the em is the part of it without the leading.
  const double cell = face->ascender - face->descender;
  return std::max(1, static_cast<int>(std::lround(font.Height() * face->units_per_EM / cell)));
}

bool facesDeferred = false;

// Without any font every text is left undrawn and the window alone cannot say why: said once,
// to whoever started the program.
void ReportNoFont() {
  static bool reported = false;
  // Without the libraries, their loading has said why.
  if (reported || FontLibraries() == nullptr) return;
  reported = true;
  std::fputs("onirka: fontconfig finds no usable font, so the window shows no text\n", stderr);
}

}  // namespace

void TFontFace::SetDeferred(bool deferred) {
  facesDeferred = deferred;
}

bool TFontFace::Deferred() {
  return facesDeferred;
}

struct TFontFace::Impl {
  FT_Face face = nullptr;  // shared with the other sizes of the file
  FT_Size size = nullptr;  // this face's own, made the face's current one before each use

  FT_Face Use() const {
    if (face != nullptr) Fonts().FT_Activate_Size(size);
    return face;
  }
};

TFontFace& TFontFace::For(const TFont& font) {
  using Key = std::tuple<std::string, int, bool, bool>;
  static std::map<Key, std::unique_ptr<TFontFace>> faces;
  const bool bold = (font.Style() & fsBold) != 0;
  const bool mono = font.Quality() == fqNonAntialiased;
  const Key key{font.Name(), font.Height(), bold, mono};
  auto it = faces.find(key);
  if (it == faces.end()) {
    if (faces.empty()) StartupMilestone("first face loaded");
    const FaceFile file = Resolve(font.Name(), bold);
    int pixels = font.Height() < 0 ? -font.Height() : 11;
    if (!file.file.empty()) {
      if (FT_Face shared = SharedFace(file.file, file.index)) pixels = PixelHeightOf(font, shared);
    }
    auto face = std::make_unique<TFontFace>(file.file, file.index, file.family, pixels,
                                            bold && !file.hasBold, mono);
    if (face->impl_->face == nullptr) ReportNoFont();
    it = faces.emplace(key, std::move(face)).first;
  }
  return *it->second;
}

TFontFace::TFontFace(const std::string& file, int index, const std::string& family, int pixelHeight,
                     bool syntheticBold, bool mono)
    : impl_(std::make_unique<Impl>()), family_(family), bold_(syntheticBold), mono_(mono) {
  FT_Face face = file.empty() ? nullptr : SharedFace(file, index);
  if (face == nullptr || Fonts().FT_New_Size(face, &impl_->size) != 0) return;
  impl_->face = face;
  impl_->Use();
  Fonts().FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
  const double scale = static_cast<double>(pixelHeight) / face->units_per_EM;
  ascent_ = static_cast<int>(std::lround(face->ascender * scale));
  descent_ = static_cast<int>(std::lround(-face->descender * scale));
}

TFontFace::~TFontFace() {
  if (impl_->face != nullptr) Fonts().FT_Done_Size(impl_->size);
}

const TGlyph& TFontFace::Glyph(unsigned char ch) {
  if (!rendered_[ch]) {
    Render(ch, glyphs_[ch]);
    rendered_[ch] = true;
  }
  return glyphs_[ch];
}

int TFontFace::TextWidth(std::string_view text) {
  // Summed wide and capped: no text is so long that its width wraps round to a small one.
  int64_t width = 0;
  for (char ch : text) {
    width += Glyph(static_cast<unsigned char>(ch)).advance;
    if (width >= INT_MAX) return INT_MAX;
  }
  return static_cast<int>(width);
}

void TFontFace::Render(unsigned char ch, TGlyph& glyph) {
  FT_Face face = impl_->Use();
  const char32_t code = Cp1250ToUnicode(ch);
  if (face == nullptr || code == 0 || code < 0x20) return;
  const FT_Int32 flags = mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
  if (Fonts().FT_Load_Char(face, code, FT_LOAD_DEFAULT | flags) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  if (bold_) Fonts().FT_GlyphSlot_Embolden(slot);
  if (Fonts().FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
  for (int y = 0; y < glyph.height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      uint8_t value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        value = row[x];
      }
      glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = value;
    }
  }
}
