// Start-up on the headless backend: the form as designed, and every start-up failure reported
// in the error box with the window still shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/main_form.h"
#include "platform/core/cp1250.h"
#include "platform/core/resources.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/ui/application.h"
#include "tests/main_form_test.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// The unnamed parameter is there so that a caller must already hold a THeadlessApp; the form is
// then created and shown against its backend.
void Start(THeadlessApp&) {
  // Form1 and RevealTickCount are globals that outlive a single THeadlessApp, so they are reset
  // before each start, not after it.
  ResetProgramState();
  Application.CreateForm(Form1);
  Form1->Show();
}

// Returns the texts in the order Dialogs() holds them and checks each box's title on the way, so a
// test comparing the texts covers the titles too.
std::vector<std::string> Messages(THeadlessApp& app) {
  std::vector<std::string> texts;
  for (const auto& d : app.Backend().Dialogs()) {
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that has a result.
    EXPECT_EQ(d.title, "Onirka");
    texts.push_back(d.text);
  }
  return texts;
}

bool TempDirIsEmpty(const THeadlessApp& app) {
  return fs::is_empty(app.TempDir());
}

// Used with sizeof, which counts the terminating zero: 21 characters make a resource of 22 bytes.
const unsigned char kNotAJpeg[] = "this is not a picture";

}  // namespace

TEST(Startup, NormalStartLoadsEverythingAndLeavesNoFile) {
  THeadlessApp app;
  Start(app);
  EXPECT_TRUE(Messages(app).empty());
  ASSERT_NE(Form1->KeywordList, nullptr);
  ASSERT_NE(Form1->DescriptionList, nullptr);
  EXPECT_EQ(Form1->KeywordList->Count(), 2832);
  EXPECT_EQ(Form1->DescriptionList->Count(), 2832);
  // Entry 2254 has an empty keyword but a real description. It must keep its place, or every later
  // keyword would be paired with the wrong description.
  EXPECT_EQ(Form1->KeywordList->Get(2254), "");
  EXPECT_NE(Form1->DescriptionList->Get(2254), "");
  EXPECT_EQ(RevealTickCount, 0);
  // Fatal, because the loop below indexes all 2832 rows.
  ASSERT_EQ(Form1->szuklist->ItemCount(), 2832);
  for (int i = 0; i < 2832; ++i) ASSERT_EQ(Form1->szuklist->Item(i), Form1->KeywordList->Get(i));
  // Rows count from 0, so -1 means that none is selected.
  EXPECT_EQ(Form1->szuklist->ItemIndex(), -1);
  ASSERT_NE(Form1->Image1->Picture().Graphic(), nullptr);
  EXPECT_TRUE(TempDirIsEmpty(app));
}

TEST(Startup, LeftoverTemporaryFilesAreOverwrittenAndRemoved) {
  THeadlessApp app;
  for (const char* name : {"indata.tmp", "opdata.tmp", "gxdata.jpg"}) {
    const std::string path = app.TempDir() + "/" + name;
    std::ofstream(path) << "left by an earlier failed start";
    // Owner write access is what lets the start overwrite these files;
    // ReadOnlyPictureFileIsReportedWithItsPath covers a file without it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
  Start(app);
  EXPECT_TRUE(Messages(app).empty());
  EXPECT_EQ(Form1->KeywordList->Count(), 2832);
  EXPECT_TRUE(TempDirIsEmpty(app));
}

// Each start draws one of two pictures, told apart here by width: 384 counts for g1, anything else
// for g2.
TEST(Startup, BothPicturesAreDrawnOverManyStarts) {
  int g1 = 0;
  int g2 = 0;
  for (int i = 0; i < 40; ++i) {
    THeadlessApp app;
    Start(app);
    auto* picture = dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic());
    ASSERT_NE(picture, nullptr);
    (picture->Width() == 384 ? g1 : g2) += 1;
    app.Backend().Busy(7);  // the seed is the time of day in milliseconds
    // 3000 microseconds are 3 ms of real time, so that consecutive starts do not fall within the
    // same millisecond.
    usleep(3000);
  }
  // An even draw gives about 20 of each in 40 starts. Were the draws independent, 5 or fewer of
  // one picture would turn up only about once in a million runs, so the bound tolerates chance but
  // catches a stuck choice.
  EXPECT_GT(g1, 5);
  EXPECT_GT(g2, 5);
}

TEST(Startup, TheWindowIsBorderlessCentredAndShowsOnlyThePicture) {
  THeadlessApp app;
  app.Backend().SetScreenSize({1280, 1024});
  Start(app);
  auto* window = app.Backend().MainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->params.title, "Onirka");
  // Centred: (1280 - 384) / 2 = 448 and (1024 - 308) / 2 = 358.
  EXPECT_EQ(window->position, (TPoint{448, 358}));
  EXPECT_EQ(window->screen.Width(), 384);
  EXPECT_EQ(window->screen.Height(), 308);
  // The casts give the braced list a single element type; pointers to different control classes
  // would not deduce one.
  for (TControl* c :
       {static_cast<TControl*>(Form1->p1), static_cast<TControl*>(Form1->p2),
        static_cast<TControl*>(Form1->p3), static_cast<TControl*>(Form1->p4),
        static_cast<TControl*>(Form1->p5), static_cast<TControl*>(Form1->p6),
        static_cast<TControl*>(Form1->p7), static_cast<TControl*>(Form1->szuk),
        static_cast<TControl*>(Form1->minim), static_cast<TControl*>(Form1->closeb)}) {
    EXPECT_FALSE(c->Visible()) << c->Name();
  }
  // The picture fills the window: a pixel where a bar will be shows the picture, not black.
  const TBitmap& decoded = dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic())->Bitmap();
  for (int y : {0, 40, 150, 300}) {
    // Columns 0 and 383 are the two edges of the 384-pixel window.
    for (int x : {0, 30, 200, 383}) ASSERT_EQ(window->screen.Pixel(x, y), decoded.Pixel(x, y));
  }
}

// Plain centring would give (300 - 384) / 2 = -42 and (200 - 308) / 2 = -54; negative positions
// must become 0.
TEST(Startup, SmallScreenPutsTheWindowAtTheTopLeft) {
  THeadlessApp app;
  app.Backend().SetScreenSize({300, 200});
  Start(app);
  EXPECT_EQ(app.Backend().MainWindow()->position, (TPoint{0, 0}));
}

struct FailureCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  std::vector<std::string> without;
  std::vector<TResourceEntry> replacements;
  std::string message;  // "%t" stands for the temporary directory
  // Whether each list exists after the failure, which shows how far loading got: keywords come
  // first, then descriptions, then the picture.
  bool keywords;
  bool descriptions;
};

// The case's name, not its bytes: test names and failure reports stay readable and the same from
// build to build.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class StartupFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, IsReportedAndTheWindowStillOpens) {
  const FailureCase& c = GetParam();
  THeadlessApp app;
  TResourceFixture resources(c.without, c.replacements);
  Start(app);
  std::string expected = c.message;
  if (const auto pos = expected.find("%t"); pos != std::string::npos) {
    expected.replace(pos, 2, app.TempDir() + "/");
  }
  // Comparing the whole vector also proves that there was exactly one box: loading stops at the
  // first failure.
  EXPECT_EQ(Messages(app), std::vector<std::string>{expected});
  EXPECT_EQ(Form1->KeywordList != nullptr, c.keywords);
  EXPECT_EQ(Form1->DescriptionList != nullptr, c.descriptions);
  EXPECT_EQ(Form1->szuklist->ItemCount(), 0) << "the list is filled last";
  EXPECT_EQ(Form1->Image1->Picture().Graphic(), nullptr);
  EXPECT_TRUE(app.Backend().MainWindow()->shown);
  // The window shows the form's black where the picture would be.
  EXPECT_EQ(app.Backend().MainWindow()->screen.Pixel(10, 10), 0u);
}

// The cases fail at successive steps. NoMeanings, for example, gets past IN and stops at OP,
// leaving keywords without descriptions. BrokenPictures replaces both G1 and G2 because either may
// be drawn.
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupFailure,
    testing::Values(FailureCase{"NoSymbols", {"IN"}, {}, "Resource IN not found.", false, false},
                    FailureCase{"NoMeanings", {"OP"}, {}, "Resource OP not found.", true, false},
                    FailureCase{"BrokenPictures",
                                {},
                                {{"JPEG", "G1", 1045, kNotAJpeg, sizeof kNotAJpeg},
                                 {"JPEG", "G2", 1045, kNotAJpeg, sizeof kNotAJpeg}},
                                "JPEG error #53.",
                                true,
                                true}),
    [](const testing::TestParamInfo<FailureCase>& tested) { return tested.param.name; });

// Kept out of the parameterized cases because the draw decides which of two messages appears.
TEST(StartupFailure, MissingPictureNamesTheDrawnResource) {
  THeadlessApp app;
  TResourceFixture resources({"G1", "G2"});
  Start(app);
  ASSERT_EQ(app.Backend().Dialogs().size(), 1u);
  const std::string text = app.Backend().Dialogs()[0].text;
  EXPECT_TRUE(text == "Resource G1 not found." || text == "Resource G2 not found.") << text;
  EXPECT_TRUE(TempDirIsEmpty(app));
}

TEST(StartupFailure, ReadOnlyPictureFileIsReportedWithItsPath) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/gxdata.jpg";
  std::ofstream(path) << "x";
  // Root ignores permission bits, so the expected failure needs an ordinary user.
  fs::permissions(path, fs::perms::owner_read);
  Start(app);
  EXPECT_EQ(Messages(app),
            std::vector<std::string>{"Cannot create file " + app.TempDir() + "//gxdata.jpg."});
  EXPECT_NE(Form1->DescriptionList, nullptr);
  EXPECT_EQ(Form1->szuklist->ItemCount(), 0);
  EXPECT_TRUE(fs::exists(path)) << "nothing outside our own files is removed";
  // The list's temporary file is gone although a later step failed.
  EXPECT_FALSE(fs::exists(app.TempDir() + "/indata.tmp"));
}

TEST(StartupFailure, MissingTemporaryDirectoryStopsAtTheFirstList) {
  THeadlessApp app;
  // Must come before Start, which reads the variable while loading; the final 1 replaces a value
  // already set.
  setenv("TMPDIR", "/nonexistent-onirka-dir", 1);
  Start(app);
  EXPECT_EQ(Messages(app),
            std::vector<std::string>{"Cannot create file /nonexistent-onirka-dir//indata.tmp."});
  ASSERT_NE(Form1->KeywordList, nullptr) << "created before the write failed";
  // The list exists but is empty. In the NoSymbols case it stays null, since a missing resource is
  // noticed before the list is created.
  EXPECT_EQ(Form1->KeywordList->Count(), 0);
  EXPECT_EQ(Form1->DescriptionList, nullptr);
}

TEST(StartupFailure, ATemporaryDirectoryWithControlBytesIsNamedWithQuestionMarks) {
  THeadlessApp app;
  // The box's text also goes to stderr when no box can be shown.
  setenv("TMPDIR", "/nonexistent-\x1b]2;owned\x07-\x1b[2J", 1);
  Start(app);
  // Each of the three control bytes, ESC, BEL and ESC, becomes one question mark; the printable
  // characters around them stay.
  EXPECT_EQ(Messages(app), std::vector<std::string>{
                               "Cannot create file /nonexistent-?]2;owned?-?[2J//indata.tmp."});
}

TEST(StartupFailure, TheKeyboardWorksOnceTheBoxesOfAFailedStartClose) {
  THeadlessApp app;
  setenv("TMPDIR", "/nonexistent-onirka-dir", 1);
  // The first error box stays open past the third tick, whose focus request fails in turn.
  app.Backend().SetDialogLifetime(3500);
  Start(app);
  // Fatal, since the second message is read next.
  ASSERT_EQ(Messages(app).size(), 2u);
  EXPECT_EQ(Messages(app)[1], "Cannot focus a disabled or invisible window.");
  auto deliver = [&app](TInputEvent::Kind kind, uint16_t key = 0, const std::string& text = {}) {
    TInputEvent e;
    e.kind = kind;
    e.key = key;
    e.text = text;
    app.Backend().Deliver(e);
  };
  deliver(TInputEvent::Activated);
  deliver(TInputEvent::Text, 0, "kot");
  EXPECT_EQ(Form1->szuk->Text(), "KOT");
  // Typing went to szuk, so Tab moves on to szuklist, then wyn, and wraps round to szuk.
  const TWinControl* order[] = {Form1->szuklist, Form1->wyn, Form1->szuk};
  for (const TWinControl* next : order) {
    deliver(TInputEvent::KeyDown, VK::Tab);
    deliver(TInputEvent::KeyUp, VK::Tab);
    EXPECT_EQ(Form1->ActiveControl(), next);
  }
}
