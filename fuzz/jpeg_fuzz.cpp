// The picture path: the header is read when the picture is loaded, the pixels at the first
// drawing. Any bytes must end in a picture, in "JPEG error #n", or, for a picture larger than a
// bitmap may be, in "Out of system resources"; never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg_image.h"

namespace {

// A header may claim up to 65535 x 65535 pixels in a few dozen bytes. Decoding then allocates
// and fills the whole bitmap for every such input, so the fuzzer would spend its time in memset
// instead of in the decoder; the program's own pictures are far below this.
constexpr long long kMaxDecodedPixels = 4096LL * 4096LL;

// The longest side a screen bitmap may have; a JPEG header allows 65535.
constexpr int kMaxBitmapSide = 32767;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsJpegError(const EJPEG& e) {
  return e.Message().rfind("JPEG error #", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TJPEGImage picture;
  try {
    picture.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const EJPEG& e) {
    Check(IsJpegError(e));
    Check(!picture.Decoded() && picture.Width() == 0 && picture.Height() == 0);
    return 0;
  }
  Check(picture.Width() > 0 && picture.Height() > 0);
  if (1LL * picture.Width() * picture.Height() > kMaxDecodedPixels) return 0;

  // Drawn as the program draws it: a failed decode still leaves a picture of the header's size,
  // and each error comes once.
  TBitmap target(64, 64);
  TCanvas canvas(target);
  bool failed = false;
  try {
    picture.Draw(canvas, -3, 5);
  } catch (const EJPEG& e) {
    Check(IsJpegError(e));
    failed = true;
  } catch (const EOutOfResources& e) {
    Check(e.Message() == "Out of system resources");
    Check(picture.Width() > kMaxBitmapSide || picture.Height() > kMaxBitmapSide);
    return 0;
  }
  // The rest of the picture is decoded when it is first needed, and an error met only there
  // comes then, once; either way the picture is then whole, of the header's size.
  try {
    picture.Bitmap();
  } catch (const EJPEG& e) {
    Check(IsJpegError(e) && !failed);
  }
  const TBitmap& decoded = picture.Bitmap();
  Check(decoded.Width() == picture.Width() && decoded.Height() == picture.Height());
  picture.Draw(canvas, 7, -2);
  return 0;
}
