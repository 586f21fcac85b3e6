#pragma once

#include <memory>
#include <string>

class TCanvas;

// A picture that can be loaded from a file and drawn at its own size.
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void LoadFromBytes(std::string bytes) = 0;
  virtual void Draw(TCanvas& canvas, int x, int y) = 0;
  // Draws the picture magnified by m / d from the canvas's origin, smoothly, as much of it as
  // fills width × height.
  virtual void DrawScaled(TCanvas& canvas, int m, int d, int width, int height) = 0;
  // What a drawing of the top-left width × height will need may be made ready ahead, away from
  // the loop's thread, while the window is still being made; the drawing then waits for it.
  virtual void PrepareTopLeft(int /*width*/, int /*height*/) {}
};

// Holds one graphic; the kind is chosen from the file name's extension.
class TPicture {
 public:
  // Reads the whole file (shared for reading) and parses it; on failure the old graphic stays.
  void LoadFromFile(const std::string& path);
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }

 private:
  std::unique_ptr<TGraphic> graphic_;
};
