#include "tests/main_form_test.h"

#include "platform/core/cp1250.h"

void ResetProgramState() {
  delete KeywordList;
  delete DescriptionList;
  KeywordList = DescriptionList = nullptr;
  RevealTickCount = 0;
  DragActive = false;
  DragOrigin = {};
}

void TMainFormTest::SetUp() {
  ResetProgramState();
  Application.Initialize();
  Application.CreateForm(Form1);
  Form1->Show();
  Send(TInputEvent::Activated);
}

void TMainFormTest::TearDown() {
  // A closed form is destroyed by the loop's end; tests stop before that, so finish here.
  if (Application.Terminated()) Application.Finalize();
}

void TMainFormTest::Send(TInputEvent::Kind kind, int x, int y, TMouseButton button,
                         TShiftState shift, uint16_t key, const std::string& text) {
  TInputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.shift = shift;
  e.key = key;
  e.text = text;
  app.Backend().Deliver(e);
}

void TMainFormTest::KeyEvent(TInputEvent::Kind kind, uint16_t key, TShiftState shift) {
  Send(kind, 0, 0, mbLeft, shift, key);
}

void TMainFormTest::Press(uint16_t key, TShiftState shift) {
  KeyEvent(TInputEvent::KeyDown, key, shift);
  KeyEvent(TInputEvent::KeyUp, key, shift);
}

void TMainFormTest::TypeText(const std::string& utf8) {
  Send(TInputEvent::Text, 0, 0, mbLeft, 0, 0, Utf8ToCp1250(utf8));
}

void TMainFormTest::Click(int x, int y) {
  Send(TInputEvent::MouseMove, x, y);
  Send(TInputEvent::MouseDown, x, y);
  Send(TInputEvent::MouseUp, x, y);
}

TPixel TMainFormTest::Pixel(int x, int y) {
  return app.Backend().MainWindow()->screen.Pixel(x, y) & 0xFFFFFF;
}
