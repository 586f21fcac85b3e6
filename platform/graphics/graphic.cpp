/*
 * Chooses a decoder by the file name's extension, then hands it the file's bytes; the content
 * plays no part in the choice.
 */
#include "platform/graphics/graphic.h"

#include <algorithm>
#include <cctype>

#include "platform/core/exceptions.h"
#include "platform/core/file_stream.h"
#include "platform/graphics/jpeg_image.h"

namespace {
std::string LowerExtension(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "a.b/photo" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}
}  // namespace

void TPicture::LoadFromFile(const std::string& path) {
  const std::string ext = LowerExtension(path);
  std::unique_ptr<TGraphic> graphic;
  if (ext == "jpg" || ext == "jpeg") graphic = std::make_unique<TJPEGImage>();
  if (graphic == nullptr) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  // Loading works on the local graphic; a throw here skips the move into graphic_.
  graphic->LoadFromBytes(ReadFileBytes(path));
  graphic_ = std::move(graphic);
}
