// The background picture: parsed when loaded, decoded once at the first painting, and a picture
// that breaks only while decoding is reported once.

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "platform/core/exceptions.h"
#include "platform/core/resources.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/ui/application.h"
#include "tests/main_form_test.h"
#include "tests/test_support.h"

namespace {

// G1 with a Huffman table whose code lengths oversubscribe the code space: the header still
// parses, the decoder fails when it builds its tables.
std::string PictureFailingToDecode() {
  std::string bytes = ReadSourceFile("resources/pictures/G1.jpg");
  const size_t dht = bytes.find("\xFF\xC4");
  if (dht == std::string::npos) return {};
  unsigned char* counts = reinterpret_cast<unsigned char*>(&bytes[dht + 5]);
  for (int i = 15; i > 0; --i) {
    if (counts[i] >= 3) {
      counts[i] -= 3;
      counts[0] += 3;
      break;
    }
  }
  return bytes;
}

}  // namespace

TEST(Picture, HeaderAtLoadPixelsAtTheFirstPainting) {
  TJPEGImage picture;
  picture.LoadFromBytes(ReadSourceFile("resources/pictures/G2.jpg"));
  EXPECT_EQ(picture.Width(), 640);
  EXPECT_EQ(picture.Height(), 512);
  EXPECT_FALSE(picture.Grayscale());
  EXPECT_FALSE(picture.ProgressiveEncoding());
  EXPECT_FALSE(picture.Decoded());
  TBitmap target(384, 308);
  TCanvas canvas(target);
  picture.Draw(canvas, 0, 0);
  EXPECT_TRUE(picture.Decoded());
  // Only the top-left part of the larger picture lands in the window.
  EXPECT_EQ(target.Pixel(383, 307), picture.Bitmap().Pixel(383, 307));
}

// A drawing decodes only the part it shows, stopping early; what it shows is exactly what a
// whole decoding gives, and a later, larger drawing gets the rest.
TEST(Picture, APartDecodedIsThePartOfTheWhole) {
  const std::string bytes = ReadSourceFile("resources/pictures/G2.jpg");
  TJPEGImage whole;
  whole.LoadFromBytes(bytes);
  const TBitmap& all = whole.Bitmap();
  TJPEGImage picture;
  picture.LoadFromBytes(bytes);
  struct Case {
    int width, height, x, y;
  };
  for (const Case c : {Case{384, 308, 0, 0}, Case{100, 50, -20, -10}, Case{640, 512, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    TBitmap target(c.width, c.height);
    TCanvas canvas(target);
    picture.Draw(canvas, c.x, c.y);
    int differing = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        differing += (target.Pixel(x, y) & 0xFFFFFF) != (all.Pixel(x - c.x, y - c.y) & 0xFFFFFF);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A picture decoded ahead, on a thread of its own, draws exactly what a drawing would have
// decoded, whether the part made ready is the one drawn, smaller or larger.
TEST(Picture, APartPreparedAheadDrawsAsTheWholeDoes) {
  const std::string bytes = ReadSourceFile("resources/pictures/G2.jpg");
  TJPEGImage whole;
  whole.LoadFromBytes(bytes);
  const TBitmap& all = whole.Bitmap();
  struct Case {
    int prepareWidth, prepareHeight, drawWidth, drawHeight;
  };
  for (const Case c : {Case{384, 308, 384, 308}, Case{100, 50, 384, 308}, Case{640, 512, 384, 308},
                       Case{384, 308, 640, 512}}) {
    SCOPED_TRACE(testing::Message() << c.prepareWidth << "x" << c.prepareHeight << " for "
                                    << c.drawWidth << "x" << c.drawHeight);
    TJPEGImage picture;
    picture.LoadFromBytes(bytes);
    picture.PrepareTopLeft(c.prepareWidth, c.prepareHeight);
    TBitmap target(c.drawWidth, c.drawHeight);
    TCanvas canvas(target);
    picture.Draw(canvas, 0, 0);
    int differing = 0;
    for (int y = 0; y < c.drawHeight; ++y) {
      for (int x = 0; x < c.drawWidth; ++x)
        differing += (target.Pixel(x, y) & 0xFFFFFF) != (all.Pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0);
  }
}

// Loading another picture, or dropping this one, while the first is still being decoded ahead
// waits for that decoding; a fault found ahead is raised by the drawing, once.
TEST(Picture, ADecodingAheadEndsBeforeThePictureChangesAndReportsItsFaultOnce) {
  const std::string broken = PictureFailingToDecode();
  ASSERT_FALSE(broken.empty());
  {
    TJPEGImage dropped;
    dropped.LoadFromBytes(ReadSourceFile("resources/pictures/G2.jpg"));
    dropped.PrepareTopLeft(640, 512);
  }
  TJPEGImage picture;
  picture.LoadFromBytes(ReadSourceFile("resources/pictures/G2.jpg"));
  picture.PrepareTopLeft(640, 512);
  picture.LoadFromBytes(broken);
  picture.PrepareTopLeft(384, 308);
  TBitmap target(384, 308);
  TCanvas canvas(target);
  EXPECT_THROW(picture.Draw(canvas, 0, 0), EJPEG);
  EXPECT_NO_THROW(picture.Draw(canvas, 0, 0));
  EXPECT_EQ(picture.Bitmap().Width(), picture.Width());
}

// A fault past the last row shown (here a broken table after the image data, which only a whole
// decoding reads) does not stop the drawing; it comes, once, when the whole picture is wanted,
// and the picture is then whole, of its header's size.
TEST(Picture, AFaultBeyondWhatShowsComesWhenTheWholeIsNeeded) {
  std::string bytes = ReadSourceFile("resources/pictures/G2.jpg");
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
  bytes.insert(bytes.size() - 2, std::string("\xFF\xC4\x00\x04\x10\x00", 6));
  TJPEGImage picture;
  picture.LoadFromBytes(bytes);
  TBitmap target(384, 308);
  TCanvas canvas(target);
  picture.Draw(canvas, 0, 0);
  try {
    picture.Bitmap();
    FAIL() << "the fault was not found";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message().rfind("JPEG error #", 0), 0u) << e.Message();
  }
  const TBitmap& whole = picture.Bitmap();
  EXPECT_EQ(whole.Width(), 640);
  EXPECT_EQ(whole.Height(), 512);
  EXPECT_EQ(whole.Pixel(383, 307) & 0xFFFFFF, target.Pixel(383, 307) & 0xFFFFFF);
}

TEST(Picture, GarbageFailsAtLoadWithTheDecodersNumber) {
  TJPEGImage picture;
  for (const std::string& bytes :
       {std::string(), std::string("\xFF\xD8\xFF", 3), std::string(100, 'x')}) {
    try {
      picture.LoadFromBytes(bytes);
      FAIL() << "accepted " << bytes.size() << " bytes";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Message().rfind("JPEG error #", 0), 0u) << e.Message();
    }
  }
}

TEST(Picture, ADecodingErrorIsShownOnceFromThePainting) {
  THeadlessApp app;
  const std::string broken = PictureFailingToDecode();
  ASSERT_FALSE(broken.empty());
  const auto* bytes = reinterpret_cast<const unsigned char*>(broken.data());
  TResourceFixture resources(
      {}, {{"JPEG", "G1", 1045, bytes, broken.size()}, {"JPEG", "G2", 1045, bytes, broken.size()}});
  ResetProgramState();
  Application.CreateForm(Form1);
  EXPECT_TRUE(app.Backend().Dialogs().empty()) << "the header parsed";
  Form1->Show();
  ASSERT_EQ(app.Backend().Dialogs().size(), 1u);
  EXPECT_EQ(app.Backend().Dialogs()[0].text.rfind("JPEG error #", 0), 0u);
  EXPECT_EQ(Form1->szuklist->ItemCount(), 2832) << "start-up went on";
  Form1->Invalidate();
  app.Backend().RunFor(3500);
  EXPECT_EQ(app.Backend().Dialogs().size(), 1u) << "later paintings reuse what was decoded";
}

TEST(Picture, OnADenserScreenThePictureScalesWithTheForm) {
  THeadlessApp app;
  app.Backend().SetPixelsPerInch(120);
  ResetProgramState();
  Application.CreateForm(Form1);
  EXPECT_EQ(Form1->Width(), 480);
  EXPECT_EQ(Form1->Height(), 385);
  EXPECT_EQ(Form1->p1->BoundsRect(), Bounds(20, 41, 365, 24));
  EXPECT_EQ(Form1->szuklist->Font().Height(), -14);
  Form1->Show();
  auto* picture = dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic());
  ASSERT_NE(picture, nullptr);
  // The picture's far corner lands in the window's far corner: no black band beside it.
  const TPixel corner = picture->Bitmap().Pixel(383, 307) & 0xFFFFFF;
  const TPixel shown = app.Backend().MainWindow()->screen.Pixel(479, 384) & 0xFFFFFF;
  for (int shift = 0; shift <= 16; shift += 8) {
    EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFF),
                static_cast<int>((corner >> shift) & 0xFF), 40);
  }
}
