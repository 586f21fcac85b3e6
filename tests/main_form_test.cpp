#include "tests/main_form_test.h"

void ResetProgramState() {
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
