// The window icon decoder: any bytes must end in a bitmap of the size the icon declares or in
// EInvalidGraphic, never a read outside the data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/graphics/icon.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Little-endian; only read where the decoder has read before, so the bytes exist.
uint32_t Le32(const uint8_t* data, size_t offset) {
  return data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) |
         (uint32_t{data[offset + 3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<TBitmap> bitmap;
  try {
    bitmap = DecodeIcon(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EInvalidGraphic& e) {
    Check(e.Message() == "Icon image is not valid");
    return 0;
  }
  Check(bitmap != nullptr);
  // The size is the first image's, from its bitmap header (whose height counts the mask too).
  const size_t image = Le32(data, 18);
  Check(image + 12 <= size);
  Check(static_cast<uint32_t>(bitmap->Width()) == Le32(data, image + 4));
  Check(static_cast<uint32_t>(bitmap->Height()) == Le32(data, image + 8) / 2);
  Check(bitmap->Width() <= 256 && bitmap->Height() <= 256);
  return 0;
}
