// The form design format: what it accepts and how it names the place of a mistake.

#include "platform/ui/design.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/ui/form.h"
#include "platform/ui/list_box.h"
#include "platform/ui/panel.h"
#include "tests/test_support.h"

namespace {

// Loads a design into a fresh form and returns the error message. Parsing and loading share one
// try, so mistakes found at either stage come back the same way. A design that loads gives
// "(loaded)", which makes a missing error show up as a plain mismatch. The form is declared after
// the app and so is destroyed before it.
std::string DesignError(const std::string& text, const THandlerTable& handlers = {}) {
  THeadlessApp app;
  TForm form(nullptr);
  try {
    LoadDesign(form, ParseDesign(text, "test.form"), handlers, "test.form");
  } catch (const EDesignError& e) {
    return e.Message();
  }
  return "(loaded)";
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

TEST(Design, ObjectsNestAndPropertiesApplyInFileOrder) {
  THeadlessApp app;
  TForm form(nullptr);
  int clicks = 0;
  // The handler holds a reference to clicks, so clicks has to outlive every event the form can
  // raise.
  THandlerTable handlers{{"PanelClick", TNotifyEvent([&](TObject*) { ++clicks; })}};
  LoadDesign(form,
             ParseDesign("TForm F {\n  ClientWidth = 200\n  # a comment\n"
                         "  TPanel a {\n    Width = 10\n    Width = 20\n    Color = 0x0000FF\n"
                         "    OnClick = PanelClick\n"
                         "    TPanel b { Left = -3 Caption = \"żółw\" }\n  }\n}\n",
                         "t"),
             handlers, "t");
  // Both panels are looked up through the form, although b sits inside a. The cast gives null for
  // a missing name as well as for a wrong class, hence the ASSERTs before the pointers are used.
  auto* a = dynamic_cast<TPanel*>(form.FindComponent("a"));
  auto* b = dynamic_cast<TPanel*>(form.FindComponent("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(form.Width(), 200);
  EXPECT_EQ(a->Width(), 20) << "the later value wins";
  // The lowest byte of a colour is its red part, so 0x0000FF is red and not blue.
  EXPECT_EQ(a->Color(), clRed);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_EQ(b->Left(), -3);
  EXPECT_EQ(b->Caption(), "\xBF\xF3\xB3w") << "strings become cp1250";
  // Goes through the property: OnClick was given by name and looked up in the handler table.
  a->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(a->Loading()) << "Loaded ran";
}

TEST(Design, MistakesNameTheLineAndTheProperty) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"TForm F {\n  Bogus = 1\n}", "test.form:2: unknown property 'Bogus' of TForm"},
      {"TForm F {\n\n  TNoSuch x { }\n}", "test.form:3: unknown class TNoSuch"},
      // A property belongs to its class and the classes below it, and a base is no class to make.
      {"TForm F {\n  TPanel p {\n    Interval = 5\n  }\n}",
       "test.form:3: unknown property 'Interval' of TPanel"},
      {"TForm F {\n  TTimer t { Width = 5 }\n}", "test.form:2: unknown property 'Width' of TTimer"},
      {"TForm F {\n  TControl c { }\n}", "test.form:2: unknown class TControl"},
      {"TForm F {\n  Width = \"wide\"\n}",
       "test.form:2: property 'Width' of 'F': a whole number is expected"},
      {"TForm F {\n  Color = clPurple\n}",
       "test.form:2: property 'Color' of 'F': unknown colour clPurple"},
      {"TForm F {\n  OnCreate = Missing\n}",
       "test.form:2: property 'OnCreate' of 'F': no handler Missing"},
      {"TForm F {\n  Caption = \"open\n}", "test.form:2: string not closed"},
      {"TForm F {\n  TPanel p {\n", "test.form:2: object 'p' not closed"},
      {"TForm F { Width = 1 } extra", "test.form:1: text after the form's end"},
      {"TForm F { Width = 12x }", "test.form:1: malformed number"},
      // Twelve digits pass the lexer; what an int cannot hold must not wrap round to 384.
      {"TForm F {\n  Width = 4294967680\n}",
       "test.form:2: property 'Width' of 'F': 4294967680 is out of range"},
      {"TForm F {\n  Left = -4294967296\n}",
       "test.form:2: property 'Left' of 'F': -4294967296 is out of range"},
      {"TForm F {\n  Color = 16777216\n}",
       "test.form:2: property 'Color' of 'F': colour 16777216 is out of range"},
      {"TForm F { Width = $ }", "test.form:1: unexpected character '$'"},
      // Nesting without end would run the parser out of stack.
      {"TForm F {\n" + Repeat("TPanel p {\n", 50000),
       "test.form:101: nested deeper than 100 levels"},
      {"TForm F {\n  Lines = " + Repeat("[", 50000), "test.form:2: nested deeper than 100 levels"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesignError(c.text), c.message) << c.text;
}

// Form and list box each have a BorderStyle of their own, so the same property name has to reach a
// different setter depending on the object's class.
TEST(Design, EachClassTakesItsOwnSetterForASharedName) {
  THeadlessApp app;
  TForm form(nullptr);
  LoadDesign(form,
             ParseDesign("TForm F {\n  BorderStyle = bsNone\n"
                         "  TListBox l { BorderStyle = bsNone }\n}\n",
                         "t"),
             {}, "t");
  auto* list = dynamic_cast<TListBox*>(form.FindComponent("l"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(form.BorderStyle(), TBorderStyle::None);
  EXPECT_EQ(list->BorderStyle(), TBorderStyle::None);
}

// A form with methods of the right shapes for events and one that fits none.
struct TProbeForm : TForm {
  using TForm::TForm;
  void Clicked(TObject*) { ++clicks; }
  // Takes the key by reference and sets it to 0 when Shift alone is held, so the caller can see
  // the change.
  void KeyTyped(TObject*, uint16_t& key, TShiftState shift) { key = shift == ssShift ? 0 : key; }
  void Closing(TObject*, TCloseAction& action) { action = caHide; }
  void Misfit(TObject*, int) {}
  int clicks = 0;
};

// True when Bind accepts the method. Asked this way, a refusal becomes false and can be asserted;
// calling Bind with Misfit directly would stop the build. This works only while Bind refuses in
// its declaration, because an error inside its body would still be a hard one.
template <typename Method>
concept Bindable = requires(TProbeForm* form, Method method) {
  Bind(form, method);
};

static_assert(Bindable<decltype(&TProbeForm::Clicked)>);
static_assert(!Bindable<decltype(&TProbeForm::Misfit)>, "no event has that signature");

TEST(Design, BoundMethodsGetTheEventsArgumentsAndCanChangeThem) {
  THeadlessApp app;
  TProbeForm form(nullptr);
  // Each method pointer has its own type, so the names and methods travel in a tuple, and the
  // binder is a generic lambda that is instantiated for each of them.
  const THandlerTable handlers =
      MakeHandlerTable(std::make_tuple(THandlerName{"Clicked", &TProbeForm::Clicked},
                                       THandlerName{"KeyTyped", &TProbeForm::KeyTyped},
                                       THandlerName{"Closing", &TProbeForm::Closing}),
                       [&form](auto method) { return Bind(&form, method); });
  // std::get throws if the entry holds another kind of event and at throws if the name is missing,
  // so a wrong binding fails here before the call.
  std::get<TNotifyEvent>(handlers.at("Clicked"))(nullptr);
  EXPECT_EQ(form.clicks, 1);
  uint16_t key = VK::Return;
  std::get<TKeyEvent>(handlers.at("KeyTyped"))(nullptr, key, ssShift);
  EXPECT_EQ(key, 0) << "the key is the caller's own";
  TCloseAction action = caFree;
  std::get<TCloseEvent>(handlers.at("Closing"))(nullptr, action);
  EXPECT_EQ(action, caHide);
}

TEST(Design, AHandlerOfTheWrongKindIsRefused) {
  // The name is in the table but holds a close event, which OnCreate cannot take. This is a
  // different mistake from an unknown name and has its own message.
  THandlerTable handlers{{"Close", TCloseEvent([](TObject*, TCloseAction&) {})}};
  EXPECT_EQ(DesignError("TForm F {\n  OnCreate = Close\n}", handlers),
            "test.form:2: property 'OnCreate' of 'F': handler Close does not fit the event");
}

// The outer panel is owned by the form but deleted early by hand. The two inner ones have no
// owner, only a parent, so they survive it and the test must delete them itself.
TEST(Design, AContainerDestroyedBeforeItsChildrenLetsThemGo) {
  THeadlessApp app;
  TForm form(nullptr);
  auto* outer = new TPanel(&form);
  outer->SetParent(&form);
  auto* first = new TPanel(nullptr);
  auto* second = new TPanel(nullptr);
  first->SetParent(outer);
  second->SetParent(outer);
  delete outer;
  // A parent pointer left behind would refer to freed memory when the children are deleted below.
  EXPECT_EQ(first->Parent(), nullptr);
  EXPECT_EQ(second->Parent(), nullptr);
  delete first;
  delete second;
}
