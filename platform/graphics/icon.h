#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/bitmap.h"

class TResourceModule;

// Decodes the first image of a Windows icon file (1, 4, 8 or 32 bits per pixel) into 0xAARRGGBB
// pixels, the mask becoming transparency. Fails with EInvalidGraphic on malformed data.
[[nodiscard]] std::unique_ptr<TBitmap> DecodeIcon(std::string_view bytes);

// The icon resource, or nothing when it is missing or broken: a window without its icon is
// still a working window.
[[nodiscard]] std::unique_ptr<TBitmap> LoadIconResource(const TResourceModule& module,
                                                        const char* name);
