#include "platform/graphics/jpeg_image.h"

#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/startup_trace.h"
#include "platform/graphics/canvas.h"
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

// libjpeg reports a fault through error_exit, which must not return: ours jumps back here, where
// the decoder is destroyed and its message number handed back (0 when all went well). `work`
// runs with the header read; `onFault` sees the decoder as the fault left it. The jump crosses
// `work`'s frame, so nothing in it may need destroying.
template <typename Work, typename OnFault>
int Decompress(const std::string& data, Work work, OnFault onFault) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.emit_message = IgnoreMessage;
  if (setjmp(err.jump) != 0) {
    const int code = err.base.msg_code;
    onFault(cinfo);
    jpeg_destroy_decompress(&cinfo);
    return code;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  work(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

struct HeaderInfo {
  int width = 0;
  int height = 0;
  bool grayscale = false;
  bool progressive = false;
};

// Returns 0, or the decoder's message number on failure.
int ParseHeader(const std::string& data, HeaderInfo& info) {
  return Decompress(
      data,
      [&info](jpeg_decompress_struct& cinfo) {
        info.width = static_cast<int>(cinfo.image_width);
        info.height = static_cast<int>(cinfo.image_height);
        info.grayscale = cinfo.jpeg_color_space == JCS_GRAYSCALE;
        info.progressive = cinfo.progressive_mode != 0;
      },
      [](jpeg_decompress_struct&) {});
}

// The decoder writes each pixel as a native word with a pad byte; the bitmap's pixels have none.
void ClearPad(TPixel* row, int width) {
  for (int x = 0; x < width; ++x) row[x] &= 0xFFFFFF;
}

// Decodes the picture's top-left target.Width() x target.Height() into `target`; rows not
// reached stay as they are. Decoding stops after the last row wanted: the rows before it come out
// exactly as in a whole decoding. Returns 0 or the decoder's message number.
int DecodeInto(const std::string& data, TBitmap& target) {
  // Whole rows when only their left part is kept. Made out here: a jump out of the decoding
  // would skip its destruction.
  std::vector<TPixel> wide;
  auto decode = [&target, &wide](jpeg_decompress_struct& cinfo) {
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.out_color_space =
        std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&cinfo);
    const int width = target.Width();
    const auto rows = static_cast<JDIMENSION>(target.Height());
    if (cinfo.output_width > static_cast<JDIMENSION>(width)) wide.resize(cinfo.output_width);
    while (cinfo.output_scanline < rows && cinfo.output_scanline < cinfo.output_height) {
      TPixel* row = target.Pixels() + static_cast<size_t>(cinfo.output_scanline) * width;
      JSAMPROW into[1] = {reinterpret_cast<JSAMPROW>(wide.empty() ? row : wide.data())};
      jpeg_read_scanlines(&cinfo, into, 1);
      if (!wide.empty()) std::copy_n(wide.data(), width, row);
      ClearPad(row, width);
    }
    // Only a whole decoding reads on to the end of the data, where it may still find a fault.
    if (cinfo.output_scanline == cinfo.output_height) jpeg_finish_decompress(&cinfo);
  };
  auto clearRowInProgress = [&target](jpeg_decompress_struct& cinfo) {
    // The row being written may have been left part done.
    const int y = static_cast<int>(cinfo.output_scanline);
    if (y < target.Height())
      ClearPad(target.Pixels() + static_cast<size_t>(y) * target.Width(), target.Width());
  };
  return Decompress(data, decode, clearRowInProgress);
}

}  // namespace

TJPEGImage::~TJPEGImage() {
  WaitPrepared();
}

void TJPEGImage::WaitPrepared() {
  if (prepared_.valid()) prepared_.wait();
}

void TJPEGImage::LoadFromBytes(std::string bytes) {
  HeaderInfo info;
  const int code = ParseHeader(bytes, info);
  if (code != 0) throw EJPEG(Messages::JpegError(code));
  WaitPrepared();
  prepared_ = {};
  data_ = std::move(bytes);
  width_ = info.width;
  height_ = info.height;
  grayscale_ = info.grayscale;
  progressive_ = info.progressive;
  decoded_.reset();
  failed_ = false;
  scaled_.reset();
}

void TJPEGImage::PrepareTopLeft(int width, int height) {
  if (decoded_ != nullptr || prepared_.valid() || data_.empty()) return;
  width = std::clamp(width, 1, std::max(width_, 1));
  height = std::clamp(height, 1, std::max(height_, 1));
  try {
    // Too large a picture fails at the drawing, as it would without this.
    TBitmap::CheckSize(width_, height_);
  } catch (const Exception&) {
    return;
  }
  try {
    prepared_ = std::async(std::launch::async, [this, width, height] {
      TDecoded decoded;
      decoded.bitmap = std::make_unique<TBitmap>();
      decoded.bitmap->SetSize(width, height, clBlack);
      decoded.code = DecodeInto(data_, *decoded.bitmap);
      return decoded;
    });
  } catch (const std::system_error&) {
    // No thread: the drawing decodes.
  }
}

void TJPEGImage::TakePrepared() {
  if (!prepared_.valid()) return;
  // What failed there (memory) fails here, where the drawing would have.
  TDecoded decoded = prepared_.get();
  decoded_ = std::move(decoded.bitmap);
  if (decoded.code != 0) {
    failed_ = true;
    decoded_->SetSize(width_, height_, clBlack);
    throw EJPEG(Messages::JpegError(decoded.code));
  }
  StartupMilestone("picture decoded");
}

void TJPEGImage::DecodeTopLeft(int width, int height) {
  TakePrepared();
  width = std::clamp(width, 1, std::max(width_, 1));
  height = std::clamp(height, 1, std::max(height_, 1));
  if (decoded_ != nullptr) {
    // A picture that failed keeps what it had: its error is told once.
    if (failed_ || (decoded_->Width() >= width && decoded_->Height() >= height)) return;
    width = std::max(width, decoded_->Width());
    height = std::max(height, decoded_->Height());
  }
  // A picture too large for a bitmap fails every time, however little of it would show.
  TBitmap::CheckSize(width_, height_);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height, clBlack);
  decoded_ = std::move(bitmap);
  const int code = DecodeInto(data_, *decoded_);
  if (code != 0) {
    // What failed is the whole picture from now on: the rows never reached stay black.
    failed_ = true;
    decoded_->SetSize(width_, height_, clBlack);
    throw EJPEG(Messages::JpegError(code));
  }
  StartupMilestone("picture decoded");
}

const TBitmap& TJPEGImage::Bitmap() {
  DecodeTopLeft(width_, height_);
  return *decoded_;
}

void TJPEGImage::Draw(TCanvas& canvas, int x, int y) {
  // Only the part that can show is decoded: at 96 dpi the window shows the top left of the
  // larger picture, and a third of its memory and decoding is saved.
  const TRect clip = canvas.ClipRect();
  try {
    DecodeTopLeft(clip.Right - x, clip.Bottom - y);
  } catch (const EJPEG&) {
    if (decoded_ != nullptr) canvas.Draw(x, y, *decoded_);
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
