#include "platform/accessibility/atk/atk_bridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/text_units.h"
#include "platform/core/cp1250.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "platform/ui/win_control.h"

// The ATK objects. Each stands for a control of the accessible tree, for an item of a list, or
// for the application itself; it holds no state of its own but asks the control every time, so
// nothing can go stale. Which ATK interfaces an object has depends on its role, so there is one
// GObject type per set of interfaces.
struct OnirkaAccessible {
  AtkObject parent;
  TControl* control;  // null for the application, and once the control is gone
  int item;           // >= 0: this is item `item` of the list `control`
  TMessageBox* box;   // a message box, its text or its button; null once it is closed
};
struct OnirkaAccessibleClass {
  AtkObjectClass parent;
};
struct OnirkaText {
  OnirkaAccessible parent;
};
struct OnirkaTextClass {
  OnirkaAccessibleClass parent;
};
struct OnirkaList {
  OnirkaAccessible parent;
};
struct OnirkaListClass {
  OnirkaAccessibleClass parent;
};
struct OnirkaButton {
  OnirkaAccessible parent;
};
struct OnirkaButtonClass {
  OnirkaAccessibleClass parent;
};
struct OnirkaFrame {
  OnirkaAccessible parent;
};
struct OnirkaFrameClass {
  OnirkaAccessibleClass parent;
};

namespace {
void ComponentInit(AtkComponentIface* iface);
void TextInit(AtkTextIface* iface);
void SelectionInit(AtkSelectionIface* iface);
void ActionInit(AtkActionIface* iface);
void WindowInit(AtkWindowIface*) {}
}  // namespace

G_DEFINE_TYPE_WITH_CODE(OnirkaAccessible, onirka_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaText, onirka_text, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaList, onirka_list, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, SelectionInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaButton, onirka_button, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaFrame, onirka_frame, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))

namespace {

OnirkaAccessible* Self(gpointer object) {
  return reinterpret_cast<OnirkaAccessible*>(object);
}

// An enumeration as a client on the bus sent it: any number at all, which C++ may not hold in
// the enumeration's type. Its bits are read as a plain integer.
template <typename Enum>
int Raw(const Enum& value) {
  static_assert(sizeof(Enum) == sizeof(int));
  int raw = 0;
  std::memcpy(&raw, &value, sizeof raw);
  return raw;
}

// What the bridge last told the bus about a control, to report differences as changes.
struct TKnown {
  AtkObject* object = nullptr;
  std::string text;  // UTF-8
  uint32_t states = 0;
  int selected = -1;
  std::map<int, AtkObject*> items;
};

class TBridge : public TAccessibleListener, public TLoopSource {
 public:
  explicit TBridge(TApplication& application) : application_(application) {}
  ~TBridge() override;

  // With `bus` false, only the objects: for tests and fuzzing, which call them directly.
  bool Start(bool bus);
  void Attach();

  AtkObject* Root() { return root_; }
  AtkObject* ObjectFor(TControl* control);
  AtkObject* ItemFor(TControl* list, int index);
  // Work asked for by a client, done on the next turn of the loop, outside GLib's dispatch: a
  // click may open a modal box with a loop of its own.
  void Defer(std::function<void()> work) {
    deferred_.push_back(std::move(work));
    MarkDirty();
  }
  // What was said on the bus may have added GLib sources (an idle, a timeout, a connection's
  // watch) that the poll under way does not wait for: the loop turns once more to take them in.
  void MarkDirty() {
    dirty_ = true;
    if (!inPass_ && !wakePending_) {
      wakePending_ = true;
      application_.Backend().Wake();
    }
  }
  std::vector<AtkObject*> Children(AtkObject* object);

  void AccessibleChanged(TControl* control, TAccessibleEvent event) override;
  void AccessibleDestroyed(TControl* control) override;
  void Changed(TControl* control, AtkObject* object, TKnown& known, TAccessibleEvent event);
  bool AccessibleKey(const TAccessibleKey& key) override;
  void AccessibleBox(TMessageBox* box, bool shown) override;
  // Closes a box that is still open (asked for through its button's action).
  void CloseBox(TMessageBox* box);
  void Pass() override;

 private:
  AtkObject* NewObject(GType type, TControl* control, int item, AtkRole role);
  void EmitStates(TKnown& known, uint32_t now);
  // Something for a screen reader to say now, where the focus is.
  void Announce(const char* text);
  void EmitText(TKnown& known, const std::string& now, bool edit);
  void Watch();
  void StopPolling();
  void StartPolling();

  TApplication& application_;
  AtkObject* root_ = nullptr;
  std::unordered_map<TControl*, TKnown> known_;
  // The open message boxes, each an alert with its text and its button, on top of the window.
  struct TBox {
    TMessageBox* box;
    AtkObject* alert;
    AtkObject* text;
    AtkObject* button;
  };
  std::vector<TBox> boxes_;
  bool revealed_ = false;  // the window's controls have shown since it was activated
  std::vector<std::function<void()>> deferred_;
  bool inPass_ = false;
  // Something was said on the bus or asked of the loop since GLib was last polled: its sources
  // may have changed, so the poll must start over.
  bool dirty_ = true;
  bool wakePending_ = false;
  bool adaptorStarted_ = false;

  // GLib's main context is served from the application's loop: a watcher thread waits on the
  // context's file descriptors and wakes the loop, which then dispatches on its own thread.
  GMainContext* context_ = nullptr;
  std::vector<GPollFD> fds_;
  int maxPriority_ = 0;
  bool prepared_ = false;
  std::thread watcher_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<GPollFD> watched_;
  int watchTimeout_ = -1;
  bool polling_ = false;
  bool interrupted_ = false;
  bool quit_ = false;
  int interruptPipe_[2] = {-1, -1};
};

TBridge* bridge = nullptr;

std::string Utf8(const std::string& cp1250) {
  return Cp1250ToUtf8(cp1250);
}

AtkRole RoleOf(TAccessibleRole role) {
  switch (role) {
    case TAccessibleRole::Frame:
      return ATK_ROLE_FRAME;
    case TAccessibleRole::Entry:
      return ATK_ROLE_ENTRY;
    case TAccessibleRole::List:
      return ATK_ROLE_LIST;
    case TAccessibleRole::ListItem:
      return ATK_ROLE_LIST_ITEM;
    case TAccessibleRole::Text:
      return ATK_ROLE_TEXT;
    case TAccessibleRole::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case TAccessibleRole::Label:
      return ATK_ROLE_LABEL;
    case TAccessibleRole::PopupMenu:
      return ATK_ROLE_POPUP_MENU;
    case TAccessibleRole::MenuItem:
      return ATK_ROLE_MENU_ITEM;
    case TAccessibleRole::Separator:
      return ATK_ROLE_SEPARATOR;
    case TAccessibleRole::None:
      break;
  }
  return ATK_ROLE_UNKNOWN;
}

const std::pair<uint32_t, AtkStateType> kStates[] = {
    {asEnabled, ATK_STATE_ENABLED},        {asEnabled, ATK_STATE_SENSITIVE},
    {asFocusable, ATK_STATE_FOCUSABLE},    {asFocused, ATK_STATE_FOCUSED},
    {asVisible, ATK_STATE_VISIBLE},        {asShowing, ATK_STATE_SHOWING},
    {asSelectable, ATK_STATE_SELECTABLE},  {asSelected, ATK_STATE_SELECTED},
    {asEditable, ATK_STATE_EDITABLE},      {asReadOnly, ATK_STATE_READ_ONLY},
    {asSingleLine, ATK_STATE_SINGLE_LINE}, {asMultiLine, ATK_STATE_MULTI_LINE},
    {asActive, ATK_STATE_ACTIVE},          {asManagesDescendants, ATK_STATE_MANAGES_DESCENDANTS},
};

uint32_t StatesOf(OnirkaAccessible* self) {
  if (self->control == nullptr) return 0;
  if (self->item >= 0) return AccessibleItemStates(*self->control, self->item);
  return AccessibleStates(*self->control);
}

// --- AtkObject ---

// Controls whose children are items made on demand: the list and the popup menu.
bool HasItems(OnirkaAccessible* self) {
  if (self->control == nullptr || self->item >= 0) return false;
  const TAccessibleRole role = self->control->AccessibleRole();
  return role == TAccessibleRole::List || role == TAccessibleRole::PopupMenu;
}

// A message box's pieces say what they are without a control behind them.
uint32_t BoxStates(AtkObject* object) {
  switch (object->role) {
    case ATK_ROLE_ALERT:
      return asEnabled | asVisible | asShowing | asActive;
    case ATK_ROLE_PUSH_BUTTON:
      return asEnabled | asVisible | asShowing | asFocusable | asFocused;
    default:
      return asEnabled | asVisible | asShowing;
  }
}

gint GetNChildren(AtkObject* object) {
  if (bridge == nullptr) return 0;
  OnirkaAccessible* self = Self(object);
  // A list's items are counted, not made: the list holds thousands.
  if (HasItems(self)) return std::max(0, self->control->AccessibleItemCount());
  return static_cast<gint>(bridge->Children(object).size());
}

AtkObject* RefChild(AtkObject* object, gint index) {
  if (bridge == nullptr || index < 0) return nullptr;
  OnirkaAccessible* self = Self(object);
  // A list's items are made only when asked for, one by one: the list holds thousands.
  if (HasItems(self)) {
    if (index >= self->control->AccessibleItemCount()) return nullptr;
    AtkObject* item = bridge->ItemFor(self->control, index);
    return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
  }
  std::vector<AtkObject*> children = bridge->Children(object);
  if (static_cast<size_t>(index) >= children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(index)]));
}

gint GetIndexInParent(AtkObject* object) {
  OnirkaAccessible* self = Self(object);
  if (self->item >= 0) return self->item;
  if (bridge == nullptr || object->accessible_parent == nullptr) return -1;
  std::vector<AtkObject*> siblings = bridge->Children(object->accessible_parent);
  auto it = std::find(siblings.begin(), siblings.end(), object);
  return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  OnirkaAccessible* self = Self(object);
  if (self->control == nullptr && self->box == nullptr) {
    if (object->role != ATK_ROLE_APPLICATION) atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const uint32_t states = self->box != nullptr ? BoxStates(object) : StatesOf(self);
  for (const auto& [bit, state] : kStates) {
    if (states & bit) atk_state_set_add_state(set, state);
  }
  return set;
}

AtkAttributeSet* AddAttribute(AtkAttributeSet* set, const char* name, const std::string& value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value.c_str());
  return g_slist_prepend(set, attribute);
}

// An item's place among its list's items, which a screen reader says ("5 of 2832").
AtkAttributeSet* GetAttributes(AtkObject* object) {
  OnirkaAccessible* self = Self(object);
  AtkAttributeSet* set = nullptr;
  set = AddAttribute(set, "toolkit", "onirka");
  if (self->control != nullptr && self->item >= 0) {
    set = AddAttribute(set, "posinset", std::to_string(self->item + 1));
    set = AddAttribute(set, "setsize", std::to_string(self->control->AccessibleItemCount()));
  }
  return set;
}

}  // namespace

void onirka_accessible_class_init(OnirkaAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = GetNChildren;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = GetIndexInParent;
  atk->ref_state_set = RefStateSet;
  atk->get_attributes = GetAttributes;
}

void onirka_accessible_init(OnirkaAccessible* self) {
  self->control = nullptr;
  self->item = -1;
  self->box = nullptr;
}

void onirka_text_class_init(OnirkaTextClass*) {}
void onirka_text_init(OnirkaText*) {}
void onirka_list_class_init(OnirkaListClass*) {}
void onirka_list_init(OnirkaList*) {}
void onirka_button_class_init(OnirkaButtonClass*) {}
void onirka_button_init(OnirkaButton*) {}
void onirka_frame_class_init(OnirkaFrameClass*) {}
void onirka_frame_init(OnirkaFrame*) {}

namespace {

// --- AtkComponent ---

TRect ExtentsOf(OnirkaAccessible* self) {
  if (self->control == nullptr) return {};
  if (self->item >= 0) return AccessibleItemExtents(*self->control, self->item);
  return AccessibleExtents(*self->control);
}

// A client may send any int: sums with it stop at the ends of the range instead of wrapping, so a
// point far off stays far off.
int Shifted(gint value, int by) {
  return static_cast<int>(
      std::clamp<long long>(static_cast<long long>(value) + by, INT_MIN, INT_MAX));
}

// A point in the given co-ordinates, on the screen.
TPoint ScreenPoint(AtkObject* object, gint x, gint y, AtkCoordType coords) {
  OnirkaAccessible* self = Self(object);
  if (Raw(coords) == ATK_XY_WINDOW && self->control != nullptr) {
    if (TForm* form = self->control->Form()) {
      const TRect window = AccessibleExtents(*form);
      return {Shifted(x, window.Left), Shifted(y, window.Top)};
    }
  } else if (Raw(coords) == ATK_XY_PARENT && object->accessible_parent != nullptr) {
    const TRect parent = ExtentsOf(Self(object->accessible_parent));
    return {Shifted(x, parent.Left), Shifted(y, parent.Top)};
  }
  return {x, y};
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
  OnirkaAccessible* self = Self(component);
  TRect r = ExtentsOf(self);
  if (Raw(coords) == ATK_XY_WINDOW && self->control != nullptr) {
    if (TForm* form = self->control->Form()) {
      const TRect window = AccessibleExtents(*form);
      r = r.Offset(-window.Left, -window.Top);
    }
  } else if (Raw(coords) == ATK_XY_PARENT) {
    AtkObject* parent = ATK_OBJECT(component)->accessible_parent;
    if (parent != nullptr && Self(parent)->control != nullptr && Self(parent)->item < 0 &&
        Self(parent) != self) {
      const TRect p = ExtentsOf(Self(parent));
      r = r.Offset(-p.Left, -p.Top);
    }
  }
  if (x != nullptr) *x = r.Left;
  if (y != nullptr) *y = r.Top;
  if (width != nullptr) *width = r.Width();
  if (height != nullptr) *height = r.Height();
}

gboolean GrabFocus(AtkComponent* component) {
  OnirkaAccessible* self = Self(component);
  auto* control = dynamic_cast<TWinControl*>(self->control);
  if (control == nullptr || self->item >= 0 || !control->CanFocus() || bridge == nullptr) {
    return FALSE;
  }
  bridge->Defer([control] {
    if (control->CanFocus()) control->SetFocus();
  });
  return TRUE;
}

// The child under a point: in a list only its rows are looked at, never its thousands of
// items one by one.
AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(component);
  OnirkaAccessible* self = Self(object);
  if (bridge == nullptr || self->control == nullptr || self->item >= 0) return nullptr;
  const TPoint p = ScreenPoint(object, x, y, coords);
  if (self->control->AccessibleRole() == TAccessibleRole::List) {
    const TRect list = AccessibleExtents(*self->control);
    const int index =
        self->control->AccessibleItemAt(Shifted(p.X, -list.Left), Shifted(p.Y, -list.Top));
    AtkObject* item = index >= 0 ? bridge->ItemFor(self->control, index) : nullptr;
    return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
  }
  for (AtkObject* child : bridge->Children(object)) {
    OnirkaAccessible* c = Self(child);
    if (c->control == nullptr || !(StatesOf(c) & asShowing)) continue;
    if (ExtentsOf(c).Contains(p.X, p.Y)) return ATK_OBJECT(g_object_ref(child));
  }
  return nullptr;
}

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
  iface->grab_focus = GrabFocus;
  iface->ref_accessible_at_point = RefAccessibleAtPoint;
}

// --- AtkText: offsets are characters; a cp1250 byte is one character. ---

std::string TextOf(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  if (self->control == nullptr) return {};
  return Utf8(self->control->AccessibleText());
}

gchar* GetText(AtkText* text, gint start, gint end) {
  const std::string s = TextOf(text);
  const glong length = g_utf8_strlen(s.c_str(), -1);
  if (end < 0 || end > length) end = static_cast<gint>(length);
  start = std::clamp<gint>(start, 0, end);
  return g_utf8_substring(s.c_str(), start, end);
}

gint GetCharacterCount(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(TextOf(text).c_str(), -1));
}

gint GetCaretOffset(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  return self->control != nullptr ? self->control->AccessibleCaret() : -1;
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
  const std::string s = TextOf(text);
  const glong length = g_utf8_strlen(s.c_str(), -1);
  if (offset < 0 || offset >= length) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

std::vector<int> LineStartsOf(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  if (self->control == nullptr) return {0};
  return self->control->AccessibleLineStarts();
}

gchar* Piece(const std::string& utf8, const TTextRange& range, gint* startOut, gint* endOut) {
  if (startOut != nullptr) *startOut = range.start;
  if (endOut != nullptr) *endOut = range.end;
  return g_utf8_substring(utf8.c_str(), range.start, range.end);
}

// An offset outside the text gets an empty answer, never NULL: the bus bridge has no use for
// NULL there.
gchar* Nothing(gint* startOut, gint* endOut) {
  if (startOut != nullptr) *startOut = -1;
  if (endOut != nullptr) *endOut = -1;
  return g_strdup("");
}

// ATK's units of text as ours.
constexpr std::pair<int, TTextBoundary> kBoundaries[] = {
    {ATK_TEXT_BOUNDARY_CHAR, TTextBoundary::Char},
    {ATK_TEXT_BOUNDARY_WORD_START, TTextBoundary::WordStart},
    {ATK_TEXT_BOUNDARY_WORD_END, TTextBoundary::WordEnd},
    {ATK_TEXT_BOUNDARY_SENTENCE_START, TTextBoundary::SentenceStart},
    {ATK_TEXT_BOUNDARY_SENTENCE_END, TTextBoundary::SentenceEnd},
    {ATK_TEXT_BOUNDARY_LINE_START, TTextBoundary::LineStart},
    {ATK_TEXT_BOUNDARY_LINE_END, TTextBoundary::LineEnd},
};
constexpr std::pair<int, TTextGranularity> kGranularities[] = {
    {ATK_TEXT_GRANULARITY_CHAR, TTextGranularity::Char},
    {ATK_TEXT_GRANULARITY_WORD, TTextGranularity::Word},
    {ATK_TEXT_GRANULARITY_SENTENCE, TTextGranularity::Sentence},
    {ATK_TEXT_GRANULARITY_LINE, TTextGranularity::Line},
    {ATK_TEXT_GRANULARITY_PARAGRAPH, TTextGranularity::Paragraph},
};

bool UnitAt(const std::string& text, const std::vector<int>& lineStarts, int offset,
            TTextBoundary unit, TTextRange& range) {
  return TextAtOffset(text, lineStarts, offset, unit, range);
}

bool UnitAt(const std::string& text, const std::vector<int>& lineStarts, int offset,
            TTextGranularity unit, TTextRange& range) {
  return StringAtOffset(text, lineStarts, offset, unit, range);
}

// The piece of the given unit around the offset, found in the control's own text, where one byte
// is one character; nothing for a unit ATK does not have.
template <typename Unit, size_t N>
gchar* PieceAt(AtkText* text, gint offset, int atkUnit, const std::pair<int, Unit> (&units)[N],
               gint* startOut, gint* endOut) {
  OnirkaAccessible* self = Self(text);
  const auto found = std::find_if(std::begin(units), std::end(units),
                                  [atkUnit](const auto& u) { return u.first == atkUnit; });
  if (self->control == nullptr || found == std::end(units)) return Nothing(startOut, endOut);
  const std::string cp1250 = self->control->AccessibleText();
  TTextRange range;
  if (!UnitAt(cp1250, LineStartsOf(text), offset, found->second, range))
    return Nothing(startOut, endOut);
  return Piece(Utf8(cp1250), range, startOut, endOut);
}

gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* startOut,
                       gint* endOut) {
  return PieceAt(text, offset, Raw(boundary), kBoundaries, startOut, endOut);
}

// The unit next to the one at the offset: before it or after it; nothing where there is none.
gchar* GetTextNextTo(AtkText* text, gint offset, AtkTextBoundary boundary, bool after,
                     gint* startOut, gint* endOut) {
  if (Raw(boundary) < ATK_TEXT_BOUNDARY_CHAR || Raw(boundary) > ATK_TEXT_BOUNDARY_LINE_END)
    return Nothing(startOut, endOut);
  gint start = 0;
  gint end = 0;
  g_free(GetTextAtOffset(text, offset, boundary, &start, &end));
  if (start < 0) return Nothing(startOut, endOut);
  const gint length = GetCharacterCount(text);
  if (after ? end >= length || end <= offset : start <= 0) {
    const gint edge = after ? length : 0;
    if (startOut != nullptr) *startOut = edge;
    if (endOut != nullptr) *endOut = edge;
    return g_strdup("");
  }
  return GetTextAtOffset(text, after ? end : start - 1, boundary, startOut, endOut);
}

gchar* GetTextAfterOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* startOut,
                          gint* endOut) {
  return GetTextNextTo(text, offset, boundary, true, startOut, endOut);
}

gchar* GetTextBeforeOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* startOut,
                           gint* endOut) {
  return GetTextNextTo(text, offset, boundary, false, startOut, endOut);
}

// The texts have one look throughout: one run with no attributes of its own, so that a screen
// reader asking character by character gets the whole text at once.
AtkAttributeSet* GetRunAttributes(AtkText* text, gint offset, gint* startOut, gint* endOut) {
  const gint length = GetCharacterCount(text);
  const bool inside = offset >= 0 && offset <= length;
  if (startOut != nullptr) *startOut = inside ? 0 : -1;
  if (endOut != nullptr) *endOut = inside ? length : -1;
  return nullptr;
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* startOut,
                         gint* endOut) {
  return PieceAt(text, offset, Raw(granularity), kGranularities, startOut, endOut);
}

void GetCharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
  OnirkaAccessible* self = Self(text);
  TRect r;
  if (self->control != nullptr) r = AccessibleCharExtents(*self->control, offset);
  if (!r.IsEmpty() && Raw(coords) == ATK_XY_WINDOW) {
    if (TForm* form = self->control->Form()) {
      const TRect window = AccessibleExtents(*form);
      r = r.Offset(-window.Left, -window.Top);
    }
  }
  // No place is an empty rectangle: ATK turns a negative width round, as for right-to-left text.
  if (r.IsEmpty()) r = {};
  if (x != nullptr) *x = r.Left;
  if (y != nullptr) *y = r.Top;
  if (width != nullptr) *width = r.Width();
  if (height != nullptr) *height = r.Height();
}

gint GetOffsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coords) {
  OnirkaAccessible* self = Self(text);
  if (self->control == nullptr) return -1;
  const TPoint p = ScreenPoint(ATK_OBJECT(text), x, y, coords);
  const int length = static_cast<int>(self->control->AccessibleText().size());
  // The texts are a few hundred characters at most.
  for (int i = 0; i < length; ++i) {
    if (AccessibleCharExtents(*self->control, i).Contains(p.X, p.Y)) return i;
  }
  return -1;
}

gint GetNSelections(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  if (self->control == nullptr) return 0;
  const auto [start, end] = self->control->AccessibleSelection();
  return start != end ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint index, gint* startOut, gint* endOut) {
  OnirkaAccessible* self = Self(text);
  if (self->control == nullptr || index != 0 || GetNSelections(text) == 0) {
    if (startOut != nullptr) *startOut = 0;
    if (endOut != nullptr) *endOut = 0;
    return nullptr;
  }
  const auto [start, end] = self->control->AccessibleSelection();
  return Piece(TextOf(text), {start, end}, startOut, endOut);
}

// Placing the caret or the selection is done on the loop, as a key would do it.
gboolean SetSelectionRange(AtkText* text, gint start, gint end) {
  OnirkaAccessible* self = Self(text);
  TControl* control = self->control;
  const gint length = GetCharacterCount(text);
  if (control == nullptr || bridge == nullptr || start < 0 || end < 0 || start > length ||
      end > length) {
    return FALSE;
  }
  bridge->Defer([control, start, end] { control->AccessibleSetSelection(start, end); });
  return TRUE;
}

gboolean SetSelection(AtkText* text, gint index, gint start, gint end) {
  return index == 0 && SetSelectionRange(text, start, end);
}

gboolean AddSelection(AtkText* text, gint start, gint end) {
  return GetNSelections(text) == 0 && start != end && SetSelectionRange(text, start, end);
}

gboolean RemoveSelection(AtkText* text, gint index) {
  OnirkaAccessible* self = Self(text);
  if (index != 0 || GetNSelections(text) == 0 || self->control == nullptr) return FALSE;
  const int caret = self->control->AccessibleCaret();
  return SetSelectionRange(text, caret, caret);
}

gboolean SetCaretOffset(AtkText* text, gint offset) {
  return SetSelectionRange(text, offset, offset);
}

void TextInit(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_character_count = GetCharacterCount;
  iface->get_caret_offset = GetCaretOffset;
  iface->set_caret_offset = SetCaretOffset;
  iface->get_character_at_offset = GetCharacterAtOffset;
  iface->get_text_at_offset = GetTextAtOffset;
  iface->get_text_after_offset = GetTextAfterOffset;
  iface->get_text_before_offset = GetTextBeforeOffset;
  iface->get_run_attributes = GetRunAttributes;
  iface->get_string_at_offset = GetStringAtOffset;
  iface->get_character_extents = GetCharacterExtents;
  iface->get_offset_at_point = GetOffsetAtPoint;
  iface->get_n_selections = GetNSelections;
  iface->get_selection = GetSelection;
  iface->set_selection = SetSelection;
  iface->add_selection = AddSelection;
  iface->remove_selection = RemoveSelection;
}

// --- AtkSelection (the list) ---

gint SelectedOf(AtkSelection* selection) {
  OnirkaAccessible* self = Self(selection);
  return self->control != nullptr ? self->control->AccessibleSelectedItem() : -1;
}

gboolean AddSelection(AtkSelection* selection, gint index) {
  OnirkaAccessible* self = Self(selection);
  TControl* list = self->control;
  if (list == nullptr || bridge == nullptr || index < 0 || index >= list->AccessibleItemCount()) {
    return FALSE;
  }
  bridge->Defer([list, index] { list->AccessibleSelectItem(index); });
  return TRUE;
}

AtkObject* RefSelection(AtkSelection* selection, gint i) {
  const gint selected = SelectedOf(selection);
  if (i != 0 || selected < 0 || bridge == nullptr) return nullptr;
  AtkObject* item = bridge->ItemFor(Self(selection)->control, selected);
  return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
}

gint GetSelectionCount(AtkSelection* selection) {
  return SelectedOf(selection) >= 0 ? 1 : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint index) {
  return index >= 0 && SelectedOf(selection) == index;
}

void SelectionInit(AtkSelectionIface* iface) {
  iface->add_selection = AddSelection;
  iface->ref_selection = RefSelection;
  iface->get_selection_count = GetSelectionCount;
  iface->is_child_selected = IsChildSelected;
}

// --- AtkAction (the buttons) ---

gint GetNActions(AtkAction* action) {
  OnirkaAccessible* self = Self(action);
  return self->control != nullptr || self->box != nullptr ? 1 : 0;
}

const gchar* GetActionName(AtkAction*, gint i) {
  return i == 0 ? "click" : nullptr;
}

const gchar* GetLocalizedActionName(AtkAction*, gint i) {
  return i == 0 ? "kliknij" : nullptr;
}

gboolean DoAction(AtkAction* action, gint i) {
  OnirkaAccessible* self = Self(action);
  if (i != 0 || bridge == nullptr) return FALSE;
  if (TMessageBox* box = self->box) {
    bridge->Defer([box] { bridge->CloseBox(box); });
    return TRUE;
  }
  TControl* control = self->control;
  if (control == nullptr || !control->Showing()) return FALSE;
  if (self->item >= 0) {
    const int item = self->item;
    if (!control->AccessibleItemEnabled(item)) return FALSE;
    bridge->Defer([control, item] { control->AccessibleItemAction(item); });
    return TRUE;
  }
  bridge->Defer([control] { control->AccessibleAction(); });
  return TRUE;
}

void ActionInit(AtkActionIface* iface) {
  iface->get_n_actions = GetNActions;
  iface->get_name = GetActionName;
  iface->get_localized_name = GetLocalizedActionName;
  iface->do_action = DoAction;
}

// --- AtkUtil: the root, the toolkit, and the bridge's way of hearing our signals ---

AtkObject* GetRoot() {
  return bridge != nullptr ? bridge->Root() : nullptr;
}

const gchar* GetToolkitName() {
  return "onirka";
}

const gchar* GetToolkitVersion() {
  return "1.0";
}

std::map<guint, std::pair<guint, gulong>>& Hooks() {
  static std::map<guint, std::pair<guint, gulong>> hooks;
  return hooks;
}

// "Toolkit:Type:signal" or "Toolkit:Type:signal:detail", as the bridge asks; the window
// system's own "window:..." events are not ours to give, which tells the bridge to use
// AtkWindow's signals instead.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
  gchar** parts = g_strsplit(eventType, ":", 4);
  guint id = 0;
  if (g_strv_length(parts) >= 3) {
    const GType type = g_type_from_name(parts[1]);
    const guint signal = type != 0 ? g_signal_lookup(parts[2], type) : 0;
    if (signal != 0) {
      const GQuark detail = parts[3] != nullptr ? g_quark_from_string(parts[3]) : 0;
      const gulong hook =
          g_signal_add_emission_hook(signal, detail, listener, g_strdup(eventType), g_free);
      static guint next = 0;
      id = ++next;
      Hooks()[id] = {signal, hook};
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalEventListener(guint id) {
  auto it = Hooks().find(id);
  if (it == Hooks().end()) return;
  g_signal_remove_emission_hook(it->second.first, it->second.second);
  Hooks().erase(it);
}

// Key snoopers, as the toolkits keep them: the bus bridge registers one that forwards each key
// to the screen reader and hears back whether it was kept.
struct TKeySnooper {
  AtkKeySnoopFunc function;
  gpointer data;
};

std::map<guint, TKeySnooper>& KeySnoopers() {
  static std::map<guint, TKeySnooper> snoopers;
  return snoopers;
}

guint AddKeyEventListener(AtkKeySnoopFunc listener, gpointer data) {
  if (listener == nullptr) return 0;
  static guint next = 0;
  KeySnoopers()[++next] = {listener, data};
  return next;
}

void RemoveKeyEventListener(guint id) {
  KeySnoopers().erase(id);
}

void InstallUtil() {
  // The bus bridge looks our signals up by their types' names as it starts ("AtkWindow" for
  // window:activate): an interface whose signals were never made yet has none to find, and its
  // events would never reach the bus.
  for (GType type : {onirka_accessible_get_type(), onirka_text_get_type(), onirka_list_get_type(),
                     onirka_button_get_type(), onirka_frame_get_type()}) {
    g_type_class_unref(g_type_class_ref(type));
  }
  for (GType iface :
       {ATK_TYPE_WINDOW, ATK_TYPE_TEXT, ATK_TYPE_SELECTION, ATK_TYPE_ACTION, ATK_TYPE_COMPONENT}) {
    g_type_default_interface_unref(g_type_default_interface_ref(iface));
  }
  auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = GetRoot;
  util->get_toolkit_name = GetToolkitName;
  util->get_toolkit_version = GetToolkitVersion;
  util->add_global_event_listener = AddGlobalEventListener;
  util->remove_global_event_listener = RemoveGlobalEventListener;
  util->add_key_event_listener = AddKeyEventListener;
  util->remove_key_event_listener = RemoveKeyEventListener;
}

// --- The bridge ---

TBridge::~TBridge() {
  // First, while every object still answers: the bridge may still ask them on its way out.
  if (adaptorStarted_) atk_bridge_adaptor_cleanup();
  RemoveAccessibleListener(this);
  application_.RemoveLoopSource(this);
  if (watcher_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      interrupted_ = true;
    }
    const char byte = 0;
    (void)!write(interruptPipe_[1], &byte, 1);
    changed_.notify_all();
    watcher_.join();
  }
  for (int fd : interruptPipe_) {
    if (fd >= 0) close(fd);
  }
  for (const TBox& box : boxes_) {
    for (AtkObject* o : {box.button, box.text, box.alert}) {
      Self(o)->box = nullptr;
      g_object_unref(o);
    }
  }
  for (auto& [control, known] : known_) {
    for (auto& [index, item] : known.items) {
      Self(item)->control = nullptr;
      g_object_unref(item);
    }
    Self(known.object)->control = nullptr;
    g_object_unref(known.object);
  }
  if (root_ != nullptr) g_object_unref(root_);
  if (context_ != nullptr) g_main_context_release(context_);
}

AtkObject* TBridge::NewObject(GType type, TControl* control, int item, AtkRole role) {
  auto* object = ATK_OBJECT(g_object_new(type, nullptr));
  Self(object)->control = control;
  Self(object)->item = item;
  atk_object_initialize(object, nullptr);
  atk_object_set_role(object, role);
  return object;
}

// Everything that is on the form now, so that later changes have something to compare with;
// then the bridge hears the controls and runs on the loop.
void TBridge::Attach() {
  if (TForm* form = application_.MainForm()) {
    std::function<void(TControl*)> walk = [&](TControl* control) {
      ObjectFor(control);
      for (TControl* child : AccessibleChildren(*control)) walk(child);
    };
    walk(form);
  }
  AddAccessibleListener(this);
  application_.AddLoopSource(this);
}

bool TBridge::Start(bool bus) {
  root_ = NewObject(onirka_accessible_get_type(), nullptr, -1, ATK_ROLE_APPLICATION);
  atk_object_set_name(root_, "onirka");
  if (!bus) {
    Attach();
    return true;
  }
  if (pipe2(interruptPipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // The bridge serves its connections (the accessibility bus, the server that screen readers
  // connect to directly, and each of those connections) on GLib's default context. While a key
  // is forwarded it moves them onto a private context and runs that one itself until the answer
  // comes, then moves them back: between two turns of our loop they are always on this one.
  context_ = g_main_context_default();
  if (!g_main_context_acquire(context_)) {
    context_ = nullptr;
    return false;
  }
  // The bridge says why when it finds no bus; a program without one has nothing to report.
  const GLogFunc previous = g_log_set_default_handler(
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  const int result = atk_bridge_adaptor_init(nullptr, nullptr);
  g_log_set_default_handler(previous, nullptr);
  if (result != 0) return false;
  adaptorStarted_ = true;
  // ATK checks what clients on the bus ask (a range that ends before it starts) and complains
  // of it on our standard error: those are the callers' faults, not the program's, and any
  // process on the bus could fill the log with them.
  for (const char* domain : {"Atk", "atk-bridge"}) {
    g_log_set_handler(
        domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  }
  Attach();
  watcher_ = std::thread([this] { Watch(); });
  return true;
}

AtkObject* TBridge::ObjectFor(TControl* control) {
  if (control == nullptr) return nullptr;
  auto it = known_.find(control);
  if (it != known_.end()) return it->second.object;
  const TAccessibleRole role = control->AccessibleRole();
  GType type = onirka_accessible_get_type();
  switch (role) {
    case TAccessibleRole::Frame:
      type = onirka_frame_get_type();
      break;
    case TAccessibleRole::Entry:
    case TAccessibleRole::Text:
    case TAccessibleRole::Label:
      type = onirka_text_get_type();
      break;
    case TAccessibleRole::List:
    case TAccessibleRole::PopupMenu:
      type = onirka_list_get_type();
      break;
    case TAccessibleRole::PushButton:
      type = onirka_button_get_type();
      break;
    default:
      break;
  }
  AtkObject* object = NewObject(type, control, -1, RoleOf(role));
  atk_object_set_name(object, Utf8(control->AccessibleName()).c_str());
  TControl* parent = AccessibleParent(*control);
  atk_object_set_parent(object, parent != nullptr ? ObjectFor(parent) : root_);
  TKnown& known = known_[control];
  known.object = object;
  known.text = Utf8(control->AccessibleText());
  known.states = AccessibleStates(*control);
  known.selected = control->AccessibleSelectedItem();
  return object;
}

AtkObject* TBridge::ItemFor(TControl* list, int index) {
  AtkObject* listObject = ObjectFor(list);
  if (listObject == nullptr || index < 0 || index >= list->AccessibleItemCount()) return nullptr;
  TKnown& known = known_[list];
  auto it = known.items.find(index);
  if (it != known.items.end()) return it->second;
  const TAccessibleRole role = list->AccessibleItemRole(index);
  // A menu's commands can be chosen through their action.
  AtkObject* item = NewObject(
      role == TAccessibleRole::MenuItem ? onirka_button_get_type() : onirka_accessible_get_type(),
      list, index, RoleOf(role));
  atk_object_set_name(item, Utf8(list->AccessibleItem(index)).c_str());
  atk_object_set_parent(item, listObject);
  known.items[index] = item;
  return item;
}

std::vector<AtkObject*> TBridge::Children(AtkObject* object) {
  std::vector<AtkObject*> children;
  OnirkaAccessible* self = Self(object);
  if (object == root_) {
    if (TForm* form = application_.MainForm()) children.push_back(ObjectFor(form));
    for (const TBox& box : boxes_) children.push_back(box.alert);
    return children;
  }
  if (self->box != nullptr) {
    for (const TBox& box : boxes_) {
      if (box.alert == object) children = {box.text, box.button};
    }
    return children;
  }
  if (self->control == nullptr || self->item >= 0) return children;
  // A list's items are not among them: they are counted and made one at a time, as asked for.
  for (TControl* child : AccessibleChildren(*self->control)) children.push_back(ObjectFor(child));
  return children;
}

void TBridge::EmitStates(TKnown& known, uint32_t now) {
  const uint32_t changed = known.states ^ now;
  known.states = now;
  for (const auto& [bit, state] : kStates) {
    if (changed & bit) atk_object_notify_state_change(known.object, state, (now & bit) != 0);
  }
}

// In an edit, reports the change as the smallest removal and insertion, so that a screen
// reader echoes the typed letter rather than the whole field; any other text is replaced whole,
// to be read as a whole.
void TBridge::EmitText(TKnown& known, const std::string& now, bool edit) {
  const std::string before = std::move(known.text);
  known.text = now;
  std::vector<const char*> a;
  std::vector<const char*> b;
  for (const char* p = before.c_str(); *p != '\0'; p = g_utf8_next_char(p)) a.push_back(p);
  a.push_back(before.c_str() + before.size());
  for (const char* p = now.c_str(); *p != '\0'; p = g_utf8_next_char(p)) b.push_back(p);
  b.push_back(now.c_str() + now.size());
  const size_t lengthA = a.size() - 1;
  const size_t lengthB = b.size() - 1;
  size_t prefix = 0;
  while (edit && prefix < lengthA && prefix < lengthB &&
         g_utf8_get_char(a[prefix]) == g_utf8_get_char(b[prefix])) {
    ++prefix;
  }
  size_t suffix = 0;
  while (edit && suffix < lengthA - prefix && suffix < lengthB - prefix &&
         g_utf8_get_char(a[lengthA - 1 - suffix]) == g_utf8_get_char(b[lengthB - 1 - suffix])) {
    ++suffix;
  }
  const gint position = static_cast<gint>(prefix);
  if (lengthA - prefix - suffix > 0) {
    const std::string removed(a[prefix], a[lengthA - suffix]);
    g_signal_emit_by_name(known.object, "text-remove", position,
                          static_cast<gint>(lengthA - prefix - suffix), removed.c_str());
  }
  if (lengthB - prefix - suffix > 0) {
    const std::string inserted(b[prefix], b[lengthB - suffix]);
    g_signal_emit_by_name(known.object, "text-insert", position,
                          static_cast<gint>(lengthB - prefix - suffix), inserted.c_str());
  }
}

void TBridge::AccessibleChanged(TControl* control, TAccessibleEvent event) {
  MarkDirty();
  AtkObject* object = ObjectFor(control);
  if (object == nullptr) return;
  TKnown& known = known_[control];
  const bool wasShowing = (known.states & asShowing) != 0;
  Changed(control, object, known, event);
  // The splash ends and the controls appear: a screen reader hears the window again, as if it
  // had just been activated, and then where the focus is.
  TForm* form = control->Form();
  if (!revealed_ && !wasShowing && (known.states & asShowing) && form != nullptr &&
      form == application_.MainForm() && control->AccessibleRole() == TAccessibleRole::Entry &&
      form->Active()) {
    revealed_ = true;
    g_signal_emit_by_name(ObjectFor(form), "activate");
    if (TWinControl* focused = form->ActiveControl()) {
      if (AccessibleStates(*focused) & asFocused) {
        atk_object_notify_state_change(ObjectFor(focused), ATK_STATE_FOCUSED, TRUE);
      }
    }
  }
}

void TBridge::Changed(TControl* control, AtkObject* object, TKnown& known, TAccessibleEvent event) {
  switch (event) {
    case TAccessibleEvent::FocusChanged:
      EmitStates(known, AccessibleStates(*control));
      break;
    case TAccessibleEvent::ActiveChanged: {
      auto* form = dynamic_cast<TForm*>(control);
      if (form == nullptr) break;
      g_signal_emit_by_name(object, form->Active() ? "activate" : "deactivate");
      EmitStates(known, AccessibleStates(*control));
      // The focused control is focused for a screen reader only while its window is active.
      if (TWinControl* focused = form->ActiveControl()) {
        if (ObjectFor(focused) != nullptr) {
          EmitStates(known_[focused], AccessibleStates(*focused));
        }
      }
      break;
    }
    case TAccessibleEvent::TextChanged:
      EmitText(known, Utf8(control->AccessibleText()),
               control->AccessibleRole() == TAccessibleRole::Entry);
      break;
    case TAccessibleEvent::CaretMoved: {
      // Only the focused control's caret is news; the pane's caret goes back to the start with
      // every new description, which is no move of the user's.
      const int caret = control->AccessibleCaret();
      if (caret >= 0 && (AccessibleStates(*control) & asFocused))
        g_signal_emit_by_name(object, "text-caret-moved", caret);
      break;
    }
    case TAccessibleEvent::TextSelectionChanged:
      g_signal_emit_by_name(object, "text-selection-changed");
      break;
    case TAccessibleEvent::SelectionChanged: {
      const int before = known.selected;
      const int now = control->AccessibleSelectedItem();
      known.selected = now;
      if (auto it = known.items.find(before); it != known.items.end()) {
        atk_object_notify_state_change(it->second, ATK_STATE_SELECTED, FALSE);
      }
      AtkObject* item = now >= 0 ? ItemFor(control, now) : nullptr;
      if (item != nullptr) atk_object_notify_state_change(item, ATK_STATE_SELECTED, TRUE);
      g_signal_emit_by_name(object, "selection-changed");
      if (control->AccessibleRole() == TAccessibleRole::PopupMenu) {
        // The chosen command has the keyboard, as in any menu.
        if (auto it = known.items.find(before); it != known.items.end())
          atk_object_notify_state_change(it->second, ATK_STATE_FOCUSED, FALSE);
        if (item != nullptr) atk_object_notify_state_change(item, ATK_STATE_FOCUSED, TRUE);
        break;
      }
      if (item == nullptr) break;
      if (AccessibleStates(*control) & asFocused) {
        g_signal_emit_by_name(object, "active-descendant-changed", item);
      } else if (TForm* form = control->Form(); form != nullptr && form->Active()) {
        // The search picked it while the user types elsewhere: say which symbol it is, without
        // anything that would take a screen reader's focus off the field.
        Announce(atk_object_get_name(item));
      }
      break;
    }
    case TAccessibleEvent::ItemsChanged:
      for (auto& [index, item] : known.items) {
        atk_object_set_name(item, Utf8(control->AccessibleItem(index)).c_str());
      }
      g_signal_emit_by_name(object, "visible-data-changed");
      break;
    case TAccessibleEvent::StatesChanged:
      EmitStates(known, AccessibleStates(*control));
      break;
    case TAccessibleEvent::PopupOpened: {
      TForm* form = control->Form();
      AtkObject* parent = form != nullptr ? ObjectFor(form) : nullptr;
      if (parent != nullptr) {
        atk_object_set_parent(object, parent);
        g_signal_emit_by_name(parent, "children-changed::add",
                              static_cast<gint>(Children(parent).size()) - 1, object);
      }
      known.selected = control->AccessibleSelectedItem();
      known.states = 0;
      EmitStates(known, AccessibleStates(*control));
      break;
    }
    case TAccessibleEvent::PopupClosed: {
      if (auto it = known.items.find(known.selected); it != known.items.end())
        atk_object_notify_state_change(it->second, ATK_STATE_FOCUSED, FALSE);
      known.selected = -1;
      EmitStates(known, 0);
      if (AtkObject* parent = object->accessible_parent)
        g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
      break;
    }
    case TAccessibleEvent::NameChanged:
      atk_object_set_name(object, Utf8(control->AccessibleName()).c_str());
      break;
  }
}

// The modifiers as a key event on the bus carries them: the window system's masks for Shift,
// Control and Alt (Mod1), which the bus's own modifier numbers follow.
unsigned ModifierMask(uint32_t shift) {
  constexpr unsigned kShiftMask = 1u << 0, kControlMask = 1u << 2, kAltMask = 1u << 3;
  unsigned mask = 0;
  if (shift & ssShift) mask |= kShiftMask;
  if (shift & ssCtrl) mask |= kControlMask;
  if (shift & ssAlt) mask |= kAltMask;
  return mask;
}

// As the toolkits do: the typed text where it is a visible character (or any with Control held),
// else the key's name ("Return", "space").
bool TBridge::AccessibleKey(const TAccessibleKey& key) {
  // A key without a name (one the backend could not name) would reach screen readers as
  // nothing at all, which some of them cannot take: the window alone gets it.
  if (KeySnoopers().empty() || key.keysym == 0) return false;
  MarkDirty();
  std::string string = Utf8(key.text);
  const gunichar first = string.empty() ? 0 : g_utf8_get_char_validated(string.c_str(), -1);
  if (string.empty() || first == static_cast<gunichar>(-1) || first == static_cast<gunichar>(-2) ||
      (!(key.shift & ssCtrl) && !g_unichar_isgraph(first))) {
    string = key.name;
  }
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = ModifierMask(key.shift);
  event.keyval = key.keysym;
  event.length = static_cast<gint>(string.size());
  event.string = string.data();
  event.keycode = key.keycode;
  event.timestamp = static_cast<guint32>(key.timeMs);
  // A snooper may take itself away while it runs.
  const std::map<guint, TKeySnooper> snoopers = KeySnoopers();
  bool consumed = false;
  for (const auto& [id, snooper] : snoopers) {
    if (KeySnoopers().count(id) == 0) continue;
    consumed |= snooper.function(&event, snooper.data) != 0;
  }
  return consumed;
}

// Screen readers that know announcements say them; older ones (Orca 43) say a new description
// of the object they are on instead, so the focused control also takes the text as its
// description.
void TBridge::Announce(const char* text) {
  if (text == nullptr || *text == '\0') return;
  TForm* form = application_.MainForm();
  TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
  AtkObject* from = focused != nullptr ? ObjectFor(focused) : nullptr;
  if (from == nullptr) return;
  g_signal_emit_by_name(from, "announcement", text);
  atk_object_set_description(from, text);
}

// A box is an alert of its own, beside the window: its title as its name, its message as a
// label inside it and its OK button, activated as it shows so that a screen reader reads it.
void TBridge::AccessibleBox(TMessageBox* box, bool shown) {
  MarkDirty();
  if (shown) {
    TBox made{box, nullptr, nullptr, nullptr};
    made.alert = NewObject(onirka_frame_get_type(), nullptr, -1, ATK_ROLE_ALERT);
    made.text = NewObject(onirka_accessible_get_type(), nullptr, -1, ATK_ROLE_LABEL);
    made.button = NewObject(onirka_button_get_type(), nullptr, -1, ATK_ROLE_PUSH_BUTTON);
    for (AtkObject* o : {made.alert, made.text, made.button}) Self(o)->box = box;
    atk_object_set_name(made.alert, Utf8(box->Title()).c_str());
    atk_object_set_name(made.text, Utf8(box->Text()).c_str());
    atk_object_set_name(made.button, "OK");
    atk_object_set_parent(made.alert, root_);
    atk_object_set_parent(made.text, made.alert);
    atk_object_set_parent(made.button, made.alert);
    boxes_.push_back(made);
    g_signal_emit_by_name(root_, "children-changed::add",
                          static_cast<gint>(Children(root_).size()) - 1, made.alert);
    g_signal_emit_by_name(made.alert, "activate");
    atk_object_notify_state_change(made.alert, ATK_STATE_ACTIVE, TRUE);
    atk_object_notify_state_change(made.button, ATK_STATE_FOCUSED, TRUE);
    return;
  }
  for (auto it = boxes_.begin(); it != boxes_.end(); ++it) {
    if (it->box != box) continue;
    const TBox gone = *it;
    boxes_.erase(it);
    g_signal_emit_by_name(gone.alert, "deactivate");
    g_signal_emit_by_name(root_, "children-changed::remove", -1, gone.alert);
    for (AtkObject* o : {gone.button, gone.text, gone.alert}) {
      Self(o)->box = nullptr;
      atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(o);
    }
    return;
  }
}

void TBridge::CloseBox(TMessageBox* box) {
  for (const TBox& open : boxes_) {
    if (open.box == box) box->Close();
  }
}

void TBridge::AccessibleDestroyed(TControl* control) {
  auto it = known_.find(control);
  if (it == known_.end()) return;
  MarkDirty();
  TKnown known = std::move(it->second);
  known_.erase(it);
  for (auto& [index, item] : known.items) {
    Self(item)->control = nullptr;
    g_object_unref(item);
  }
  Self(known.object)->control = nullptr;
  atk_object_notify_state_change(known.object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(known.object);
}

// --- GLib's main context on the application's loop ---

void TBridge::Watch() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return polling_ || quit_; });
    if (quit_) return;
    std::vector<GPollFD> fds = watched_;
    const int timeout = watchTimeout_;
    lock.unlock();
    fds.push_back({interruptPipe_[0], G_IO_IN, 0});
    g_poll(fds.data(), static_cast<guint>(fds.size()), timeout);
    char buffer[64];
    while (read(interruptPipe_[0], buffer, sizeof buffer) > 0) {
    }
    fds.pop_back();
    lock.lock();
    watched_ = std::move(fds);
    polling_ = false;
    const bool wake = !interrupted_;
    changed_.notify_all();
    if (wake) {
      lock.unlock();
      application_.Backend().Wake();
      lock.lock();
    }
  }
}

void TBridge::StopPolling() {
  std::unique_lock lock(mutex_);
  if (polling_) {
    interrupted_ = true;
    const char byte = 0;
    (void)!write(interruptPipe_[1], &byte, 1);
    changed_.wait(lock, [this] { return !polling_; });
  }
  // What the poll found, for GLib's check.
  if (watched_.size() == fds_.size()) {
    for (size_t i = 0; i < fds_.size(); ++i) fds_[i].revents = watched_[i].revents;
  }
}

void TBridge::StartPolling() {
  std::lock_guard lock(mutex_);
  watched_ = fds_;
  polling_ = true;
  interrupted_ = false;
  changed_.notify_all();
}

void TBridge::Pass() {
  // A modal box opened by deferred work runs this loop again: leave GLib to the outer pass.
  if (inPass_) return;
  if (context_ == nullptr) {
    // No bus: only the work asked for through the objects.
    inPass_ = true;
    wakePending_ = false;
    std::vector<std::function<void()>> work = std::move(deferred_);
    deferred_.clear();
    for (auto& w : work) {
      try {
        w();
      } catch (...) {
        application_.HandleException(std::current_exception());
      }
    }
    inPass_ = false;
    return;
  }
  {
    // The marquee's ticks and the pointer's moves change nothing of GLib's: let it wait on.
    std::lock_guard lock(mutex_);
    if (polling_ && !dirty_) return;
  }
  inPass_ = true;
  dirty_ = false;
  wakePending_ = false;
  StopPolling();
  if (prepared_) {
    if (g_main_context_check(context_, maxPriority_, fds_.data(), static_cast<gint>(fds_.size()))) {
      g_main_context_dispatch(context_);
    }
    prepared_ = false;
  }
  std::vector<std::function<void()>> work = std::move(deferred_);
  deferred_.clear();
  for (auto& w : work) {
    try {
      w();
    } catch (...) {
      application_.HandleException(std::current_exception());
    }
  }
  g_main_context_prepare(context_, &maxPriority_);
  gint timeout = -1;
  for (;;) {
    const gint needed = g_main_context_query(context_, maxPriority_, &timeout, fds_.data(),
                                             static_cast<gint>(fds_.size()));
    if (needed <= static_cast<gint>(fds_.size())) {
      fds_.resize(static_cast<size_t>(needed));
      break;
    }
    fds_.resize(static_cast<size_t>(needed));
  }
  prepared_ = true;
  watchTimeout_ = deferred_.empty() ? timeout : 0;
  StartPolling();
  inPass_ = false;
}

}  // namespace

bool StartAccessibilityBridge(TApplication& application) {
  if (bridge != nullptr) return true;
  InstallUtil();
  bridge = new TBridge(application);
  if (!bridge->Start(true)) {
    StopAccessibilityBridge();
    return false;
  }
  return true;
}

AtkObject* StartAccessibleObjects(TApplication& application) {
  if (bridge == nullptr) {
    InstallUtil();
    bridge = new TBridge(application);
    bridge->Start(false);
  }
  return bridge->Root();
}

void StopAccessibilityBridge() {
  if (bridge == nullptr) return;
  delete bridge;
  bridge = nullptr;
}

// The accessibility bus bridge asks for a string with an offset before the text (or with a
// granularity it does not know) and, given NULL back, falls back on a path that aborts the
// program: any client on the bus could end it with one call. ATK itself answers NULL for a
// negative offset without asking the object, so the answer is given here, for every object,
// before the bridge can fall back. The rest is as ATK does it.
extern "C" gchar* atk_text_get_string_at_offset(AtkText* text, gint offset,
                                                AtkTextGranularity granularity, gint* startOffset,
                                                gint* endOffset) {
  gint localStart = 0;
  gint localEnd = 0;
  gint* start = startOffset != nullptr ? startOffset : &localStart;
  gint* end = endOffset != nullptr ? endOffset : &localEnd;
  *start = -1;
  *end = -1;
  if (!ATK_IS_TEXT(text)) return g_strdup("");
  if (offset < 0 || Raw(granularity) < ATK_TEXT_GRANULARITY_CHAR ||
      Raw(granularity) > ATK_TEXT_GRANULARITY_PARAGRAPH) {
    return g_strdup("");
  }
  AtkTextIface* iface = ATK_TEXT_GET_IFACE(text);
  gchar* result = iface->get_string_at_offset != nullptr
                      ? iface->get_string_at_offset(text, offset, granularity, start, end)
                      : nullptr;
  return result != nullptr ? result : g_strdup("");
}
