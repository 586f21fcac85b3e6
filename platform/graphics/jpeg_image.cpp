#include "platform/graphics/jpeg_image.h"

#include <jpeglib.h>

#include <bit>
#include <csetjmp>
#include <cstdio>

#include "platform/core/exceptions.h"
#include "platform/core/startup_trace.h"
#include "platform/graphics/smooth_scale.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

struct HeaderInfo {
  int width = 0;
  int height = 0;
  bool grayscale = false;
  bool progressive = false;
};

void AttachSource(jpeg_decompress_struct& cinfo, const std::string& data) {
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
}

// Returns 0, or the decoder's message number on failure.
int ParseHeader(const std::string& data, HeaderInfo& info) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.emit_message = IgnoreMessage;
  if (setjmp(err.jump) != 0) {
    const int code = err.base.msg_code;
    jpeg_destroy_decompress(&cinfo);
    return code;
  }
  jpeg_create_decompress(&cinfo);
  AttachSource(cinfo, data);
  jpeg_read_header(&cinfo, TRUE);
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.grayscale = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  info.progressive = cinfo.progressive_mode != 0;
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

// The decoder writes each pixel as a native word with a pad byte; the bitmap's pixels have none.
void ClearPad(TPixel* row, int width) {
  for (int x = 0; x < width; ++x) row[x] &= 0xFFFFFF;
}

// Decodes straight into `target`, sized as the picture; rows not reached stay as they are.
// Returns 0 or the decoder's message number.
int DecodeInto(const std::string& data, TBitmap& target) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.emit_message = IgnoreMessage;
  if (setjmp(err.jump) != 0) {
    const int code = err.base.msg_code;
    // The row being written may have been left part done.
    const int y = static_cast<int>(cinfo.output_scanline);
    if (y < target.Height())
      ClearPad(target.Pixels() + static_cast<size_t>(y) * target.Width(), target.Width());
    jpeg_destroy_decompress(&cinfo);
    return code;
  }
  jpeg_create_decompress(&cinfo);
  AttachSource(cinfo, data);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_block_smoothing = TRUE;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    TPixel* row = target.Pixels() + static_cast<size_t>(cinfo.output_scanline) * target.Width();
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    jpeg_read_scanlines(&cinfo, rows, 1);
    ClearPad(row, target.Width());
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

}  // namespace

void TJPEGImage::LoadFromBytes(std::string bytes) {
  HeaderInfo info;
  const int code = ParseHeader(bytes, info);
  if (code != 0) throw EJPEG(Messages::JpegError(code));
  data_ = std::move(bytes);
  width_ = info.width;
  height_ = info.height;
  grayscale_ = info.grayscale;
  progressive_ = info.progressive;
  decoded_.reset();
  scaled_.reset();
}

const TBitmap& TJPEGImage::Bitmap() {
  if (decoded_ == nullptr) {
    // Kept only once it has its size, so a picture too large for a bitmap fails every time.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Canvas().Brush().Color = clBlack;
    bitmap->SetSize(width_, height_);
    decoded_ = std::move(bitmap);
    const int code = DecodeInto(data_, *decoded_);
    if (code != 0) throw EJPEG(Messages::JpegError(code));
    StartupMilestone("picture decoded");
  }
  return *decoded_;
}

void TJPEGImage::Draw(TCanvas& canvas, int x, int y) {
  if (decoded_ != nullptr) {
    canvas.Draw(x, y, *decoded_);
    return;
  }
  try {
    Bitmap();
  } catch (const EJPEG&) {
    canvas.Draw(x, y, *decoded_);
    throw;
  }
  canvas.Draw(x, y, *decoded_);
}

void TJPEGImage::DrawScaled(TCanvas& canvas, int m, int d, int width, int height) {
  auto draw = [&] {
    if (scaled_ == nullptr || scaledM_ != m || scaledD_ != d || scaled_->Width() != width ||
        scaled_->Height() != height) {
      scaled_ = ScaleSmooth(*decoded_, m, d, width, height);
      scaledM_ = m;
      scaledD_ = d;
    }
    canvas.Draw(0, 0, *scaled_);
  };
  if (decoded_ != nullptr) {
    draw();
    return;
  }
  try {
    Bitmap();
  } catch (const EJPEG&) {
    draw();
    throw;
  }
  draw();
}
