// The window's ATK objects called as any client on the accessibility bus could call them, with
// the keys and clicks of a user in between, on the real main form of the headless backend. Every
// answer must come back; nothing may crash, leak or touch freed memory, whatever the numbers,
// and whether the window is being revealed, used or closed.

#define ATK_DISABLE_DEPRECATION_WARNINGS
#include <atk/atk.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/form_classes.h"
#include "app/main_form.h"
#include "platform/accessibility/atk/atk_bridge.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/core/string_list.h"
#include "platform/ui/application.h"

namespace {

THeadlessBackend* backend = nullptr;

class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Offsets and indices: mostly small, sometimes anything at all.
  int32_t Number() {
    const uint8_t kind = Byte();
    if (kind < 200) return static_cast<int32_t>(Byte()) - 8;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
    return static_cast<int32_t>(value);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void StartProgram() {
  RevealTickCount = 0;
  DragActive = false;
  DragOrigin = {};
  Application.Initialize();
  Application.CreateForm(Form1);
  Form1->Show();
  TInputEvent activated;
  activated.kind = TInputEvent::Activated;
  backend->Deliver(activated);
  StartAccessibleObjects(Application);
}

void EndProgram() {
  StopAccessibilityBridge();
  Application.Finalize();
}

void Free(gchar* text) {
  g_free(text);
}

// An object the way a client reaches one: from the window, by a child's index, an item's index
// or a point.
AtkObject* Pick(TInput& in) {
  AtkObject* root = atk_get_root();
  if (root == nullptr) return nullptr;
  AtkObject* object = atk_object_ref_accessible_child(root, in.Byte() % 2);
  for (int depth = in.Byte() % 3; depth > 0 && object != nullptr; --depth) {
    AtkObject* child = atk_object_ref_accessible_child(object, in.Number());
    g_object_unref(object);
    object = child;
  }
  return object;
}

void CallText(AtkText* text, TInput& in) {
  gint start = 0;
  gint end = 0;
  const int32_t offset = in.Number();
  const int32_t other = in.Number();
  switch (in.Byte() % 12) {
    case 0:
      Free(atk_text_get_string_at_offset(text, offset, static_cast<AtkTextGranularity>(other),
                                         &start, &end));
      break;
    case 1:
      Free(atk_text_get_text_at_offset(text, offset, static_cast<AtkTextBoundary>(other), &start,
                                       &end));
      break;
    case 2:
      Free(atk_text_get_text(text, offset, other));
      break;
    case 3:
      atk_text_get_character_at_offset(text, offset);
      break;
    case 4: {
      gint x, y, w, h;
      atk_text_get_character_extents(text, offset, &x, &y, &w, &h,
                                     static_cast<AtkCoordType>(other & 3));
      break;
    }
    case 5:
      atk_text_get_offset_at_point(text, offset, other, ATK_XY_SCREEN);
      break;
    case 6:
      atk_text_get_n_selections(text);
      Free(atk_text_get_selection(text, offset, &start, &end));
      break;
    case 7:
      atk_text_set_selection(text, 0, offset, other);
      break;
    case 8:
      atk_text_set_caret_offset(text, offset);
      break;
    case 9:
      atk_text_add_selection(text, offset, other);
      break;
    case 10:
      atk_text_remove_selection(text, offset);
      break;
    default:
      atk_text_get_caret_offset(text);
      atk_text_get_character_count(text);
      break;
  }
}

void CallObject(AtkObject* object, TInput& in) {
  const uint8_t what = in.Byte() % 5;
  const int32_t number = in.Number();
  if (what == 0 && ATK_IS_TEXT(object)) CallText(ATK_TEXT(object), in);
  if (what == 1 && ATK_IS_SELECTION(object)) {
    AtkSelection* selection = ATK_SELECTION(object);
    atk_selection_add_selection(selection, number);
    atk_selection_is_child_selected(selection, number);
    if (AtkObject* selected = atk_selection_ref_selection(selection, number))
      g_object_unref(selected);
  }
  if (what == 2 && ATK_IS_ACTION(object)) {
    atk_action_get_name(ATK_ACTION(object), number);
    atk_action_do_action(ATK_ACTION(object), number);
  }
  if (what == 3 && ATK_IS_COMPONENT(object)) {
    AtkComponent* component = ATK_COMPONENT(object);
    gint x, y, w, h;
    atk_component_get_extents(component, &x, &y, &w, &h, static_cast<AtkCoordType>(number & 3));
    if (AtkObject* at =
            atk_component_ref_accessible_at_point(component, number, in.Number(), ATK_XY_SCREEN)) {
      g_object_unref(at);
    }
    atk_component_grab_focus(component);
  }
  if (what == 4) {
    AtkStateSet* states = atk_object_ref_state_set(object);
    g_object_unref(states);
    atk_object_get_index_in_parent(object);
    atk_object_get_n_accessible_children(object);
    atk_attribute_set_free(atk_object_get_attributes(object));
  }
}

// What a user does meanwhile.
const uint16_t kKeys[] = {'K',        'O',      'T',      VK::Tab,  VK::Down,   VK::Up,
                          VK::Next,   VK::Home, VK::End,  VK::Back, VK::Delete, VK::Return,
                          VK::Escape, VK::F10,  VK::Apps, VK::Left};

void UserStep(TInput& in) {
  TInputEvent e;
  const uint8_t what = in.Byte() % 4;
  if (what == 0) {
    e.kind = TInputEvent::KeyDown;
    e.key = kKeys[in.Byte() % (sizeof kKeys / sizeof kKeys[0])];
    e.shift = in.Byte() & (ssShift | ssCtrl);
    backend->Deliver(e);
    e.kind = TInputEvent::KeyUp;
    backend->Deliver(e);
  } else if (what == 1) {
    e.kind = TInputEvent::Text;
    e.text = std::string(1, static_cast<char>('a' + in.Byte() % 26));
    backend->Deliver(e);
  } else if (what == 2) {
    e.kind = TInputEvent::MouseDown;
    e.x = in.Byte() * 384 / 256;
    e.y = in.Byte() * 308 / 256;
    backend->Deliver(e);
    e.kind = TInputEvent::MouseUp;
    backend->Deliver(e);
  } else {
    backend->RunFor(in.Byte() * 20);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto owned = std::make_unique<THeadlessBackend>();
  backend = owned.get();
  Application.SetBackend(std::move(owned));
  Application.SetTitle("Onirka");
  RegisterFormClasses();
  StartProgram();
  backend->RunFor(3000);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TInput in(data, size);
  // The first byte says whether this run starts again from the splash (seldom: a start costs
  // more than all the calls of a run).
  if (in.Byte() % 16 == 1) {
    EndProgram();
    StartProgram();
  }
  int steps = 0;
  while (!in.Empty() && ++steps < 64) {
    if (in.Byte() % 3 == 0) {
      UserStep(in);
    } else if (AtkObject* object = Pick(in)) {
      CallObject(object, in);
      g_object_unref(object);
    }
    backend->RunFor(0);
    // A closed window ends the program: the next run starts it again.
    if (Application.Terminated()) {
      EndProgram();
      StartProgram();
      backend->RunFor(3000);
    }
  }
  // A modal box (an error) would wait for its OK: end any left open.
  backend->RunFor(0);
  return 0;
}
