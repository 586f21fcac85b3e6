#pragma once

#include <future>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"

// A JPEG picture: the header is parsed when loaded, the image is decoded at the first drawing
// (floating-point inverse DCT, block smoothing, 24-bit colour) and kept. A drawing decodes only
// the top-left part it can show, and again, larger, only if a later one shows more.
// Failures are "JPEG error #n" with the decoder's message number.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;
  // A decoding ahead reads the picture's bytes where they are.
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;
  ~TJPEGImage() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Grayscale() const { return grayscale_; }
  bool ProgressiveEncoding() const { return progressive_; }
  bool Decoded() const { return decoded_ != nullptr; }

  void LoadFromBytes(std::string bytes) override;
  void Draw(TCanvas& canvas, int x, int y) override;
  void DrawScaled(TCanvas& canvas, int m, int d, int width, int height) override;
  // Starts decoding the top-left part on a thread of its own; without a thread to be had, the
  // drawing decodes it as before.
  void PrepareTopLeft(int width, int height) override;
  // The whole picture, decoded now if not done yet; a decoding error is raised once, what was
  // decoded is kept.
  const TBitmap& Bitmap();

 private:
  struct TDecoded {
    std::unique_ptr<TBitmap> bitmap;
    int code = 0;  // the decoder's message number, 0 when it went well
  };
  void DecodeTopLeft(int width, int height);
  // Takes over what was decoded ahead, waiting for it; its error is raised here.
  void TakePrepared();
  void WaitPrepared();

  std::string data_;
  int width_ = 0;
  int height_ = 0;
  bool grayscale_ = false;
  bool progressive_ = false;
  std::unique_ptr<TBitmap> decoded_;
  bool failed_ = false;
  // The last scaled drawing, made once and reused like the decoded image.
  std::unique_ptr<TBitmap> scaled_;
  int scaledM_ = 0;
  int scaledD_ = 0;
  // Last: the decoding ahead reads data_, so it must end before anything else goes.
  std::future<TDecoded> prepared_;
};
