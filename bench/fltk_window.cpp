// A peer for the program's figures: a window of the same shape made with a small toolkit, to
// read the program's start-up and memory against what a toolkit pays for the same window. A
// borderless 384 x 308 window with a JPEG picture over it, an entry, a list of the symbols read
// from a file, a read-only pane and a line of text scrolled every 50 ms, all through FLTK's public
// API. It writes "fltk: cpu MS faults N" to stderr once its first frame has been sent.
//   fltk_window PICTURE.jpg SYMBOLS.txt
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_Multiline_Output.H>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <string>

namespace {

class TimedWindow : public Fl_Double_Window {
 public:
  TimedWindow(int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h) {}
  void flush() override {
    Fl_Double_Window::flush();
    if (reported_) return;
    reported_ = true;
    Fl::flush();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "fltk: cpu %.1f faults %ld\n", cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
                 usage.ru_minflt + usage.ru_majflt);
  }

 private:
  bool reported_ = false;
};

const char kCredits[] =
    "Onirka - autorzy: Zespol Onirki * opisy snow: tradycyjne polskie senniki ludowe, spisane na "
    "nowo * obrazy: narysowane przez wlasny generator programu";

Fl_Box* credits = nullptr;
std::string shown = kCredits;

// The line moves a character a tick, and only its own box is drawn again.
void Scroll(void*) {
  shown = shown.substr(1) + shown.front();
  credits->label(shown.c_str());
  credits->redraw();
  Fl::repeat_timeout(0.05, Scroll);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fltk_window PICTURE.jpg SYMBOLS.txt\n");
    return 2;
  }
  Fl_JPEG_Image picture(argv[1]);
  const int width = 384;
  const int height = 308;
  TimedWindow window((Fl::w() - width) / 2, (Fl::h() - height) / 2, width, height);
  window.border(0);
  Fl_Box background(0, 0, width, height);
  background.image(picture);
  Fl_Input entry(90, 54, 278, 19);
  entry.textsize(11);
  Fl_Hold_Browser list(16, 96, 131, 150);
  list.textsize(11);
  if (FILE* symbols = std::fopen(argv[2], "rb")) {
    char line[512];
    while (std::fgets(line, sizeof line, symbols) != nullptr) {
      std::string item(line);
      while (!item.empty() && (item.back() == '\n' || item.back() == '\r')) item.pop_back();
      list.add(item.c_str());
    }
    std::fclose(symbols);
  }
  Fl_Multiline_Output pane(150, 96, 218, 150);
  pane.textsize(11);
  pane.value("Witaj w programie, nasza baza opisuje symbole wystepujace w snach!!!");
  credits = new Fl_Box(FL_FLAT_BOX, 96, 248, 268, 18, shown.c_str());
  credits->color(FL_BLACK);
  credits->labelsize(11);
  credits->labelcolor(FL_WHITE);
  credits->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  window.end();
  window.show();
  Fl::add_timeout(0.05, Scroll);
  return Fl::run();
}
