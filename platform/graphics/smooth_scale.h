#pragma once

#include <memory>

#include "platform/graphics/bitmap.h"

// The picture magnified by m / d from its top left, as much of it as fills width × height. Each
// pixel blends the four source pixels nearest to its centre, so a picture scaled up shows no
// blocks; past the source's last row or column its edge pixels go on.
[[nodiscard]] std::unique_ptr<TBitmap> ScaleSmooth(const TBitmap& source, int m, int d, int width,
                                                   int height);
