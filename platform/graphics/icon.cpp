/*
 * Turns the first image of an icon file into a bitmap. Every field, palette entry and pixel goes
 * through one bounds-checked reader, so truncated data ends in an exception, which the resource
 * loader turns into a null result.
 */
#include "platform/graphics/icon.h"

#include <cstdint>

#include "platform/core/exceptions.h"
#include "platform/core/resources.h"

namespace {

uint32_t Read(std::string_view bytes, size_t offset, int size) {
  if (offset + static_cast<size_t>(size) > bytes.size())
    throw EInvalidGraphic("Icon image is not valid");
  uint32_t value = 0;
  // Bytes are little-endian, so the last is taken first: 34 12 becomes 0x1234.
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

}  // namespace

std::unique_ptr<TBitmap> DecodeIcon(std::string_view bytes) {
  if (Read(bytes, 0, 2) != 0 || Read(bytes, 2, 2) != 1 || Read(bytes, 4, 2) < 1) {
    throw EInvalidGraphic("Icon image is not valid");
  }
  // The first directory entry follows the 6-byte file header and holds the image's offset 12 bytes
  // in.
  const size_t image = Read(bytes, 6 + 12, 4);
  const int width = static_cast<int>(Read(bytes, image + 4, 4));
  // The stored height counts the colour rows and the mask rows together: 64 means a 32-row icon.
  const int height = static_cast<int>(Read(bytes, image + 8, 4)) / 2;
  const int bpp = static_cast<int>(Read(bytes, image + 14, 2));
  const size_t headerSize = Read(bytes, image, 4);
  if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 32)) {
    throw EInvalidGraphic("Icon image is not valid");
  }
  uint32_t colors = Read(bytes, image + 32, 4);
  // Zero stands for a full palette, 16 colours at 4 bits. At 32 bits the pixels directly follow
  // the header.
  if (bpp <= 8 && colors == 0) colors = 1u << bpp;
  if (bpp == 32) colors = 0;
  const size_t palette = image + headerSize;
  const size_t pixels = palette + 4 * colors;
  // Rows are padded to 4 bytes: 20 pixels at 4 bits are 80 bits, stored in 12 bytes.
  const size_t xorStride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t mask = pixels + xorStride * height;
  auto bitmap = std::make_unique<TBitmap>(width, height);
  for (int row = 0; row < height; ++row) {
    // Rows are stored bottom first.
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bpp == 32) {
        // Alpha comes from the pixel itself here; the mask is not read.
        argb = Read(bytes, pixels + row * xorStride + 4 * x, 4);
      } else {
        const size_t bit = static_cast<size_t>(x) * bpp;
        const uint32_t byte = Read(bytes, pixels + row * xorStride + bit / 8, 1);
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives a shift of 0, the
        // low half of byte 0.
        const uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= colors) throw EInvalidGraphic("Icon image is not valid");
        const uint32_t bgrx = Read(bytes, palette + 4 * index, 4);
        const bool transparent =
            (Read(bytes, mask + row * andStride + x / 8, 1) >> (7 - x % 8)) & 1;
        argb = (transparent ? 0u : 0xFF000000u) | (bgrx & 0xFFFFFF);
      }
      bitmap->Pixels()[static_cast<size_t>(y) * width + x] = argb;
    }
  }
  return bitmap;
}

std::unique_ptr<TBitmap> LoadIconResource(const TResourceModule& module, const char* name) {
  const TResourceEntry* entry = module.Find(name, "ICON");
  if (entry == nullptr) return nullptr;
  try {
    return DecodeIcon({reinterpret_cast<const char*>(entry->data), entry->size});
  } catch (const Exception&) {
    return nullptr;
  }
}
