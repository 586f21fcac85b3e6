/*
 * Answers ATK's calls for the program's controls, through GObject types whose interface slots read
 * the control behind an object at the moment of the call. An object carries the control it stands
 * for and an item number, where -1 means the control itself; with a null control it falls back on
 * empty or default answers. Questions are answered at once, while requests that change something
 * are checked, handed to DeferFor and run on a later turn of the loop. The host supplies the tree
 * and that later turn, so SetAtkObjectHost has to come first: without a host, objects show no
 * children and refuse requests. Text is searched in cp1250, where byte offsets equal character
 * offsets, and turned into UTF-8 on the way out.
 */
#include "platform/accessibility/atk/onirka_accessible.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility/atk/atk_object_host.h"
#include "platform/accessibility/text_units.h"
#include "platform/core/cp1250.h"

namespace {
// Declared ahead because the type macros below name these functions before their bodies appear.
void ComponentInit(AtkComponentIface* iface);
void TextInit(AtkTextIface* iface);
void SelectionInit(AtkSelectionIface* iface);
void ActionInit(AtkActionIface* iface);
void TableInit(AtkTableIface* iface);
// The frame takes AtkWindow for its signals alone; the interface has no methods to fill in.
void WindowInit(AtkWindowIface*) {}
}  // namespace

// The types form a tree: text, list, button and frame derive from the plain accessible, and the
// table derives from the list. A table object therefore has the selection interface too, which the
// table's row queries rely on when they cast to AtkSelection.
G_DEFINE_TYPE_WITH_CODE(OnirkaAccessible, onirka_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaText, onirka_text, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaList, onirka_list, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, SelectionInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaTable, onirka_table, onirka_list_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, TableInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaButton, onirka_button, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
G_DEFINE_TYPE_WITH_CODE(OnirkaFrame, onirka_frame, onirka_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))

namespace {

// Borrowed, and null until SetAtkObjectHost gives one. Whatever needs the tree or a deferred turn
// tests it first, since ATK may call an object at a time when there is no host.
TAtkObjectHost* host = nullptr;

// An enumeration as a client on the bus sent it: any number at all, which C++ may not hold in
// the enumeration's type. Its bits are read as a plain integer.
template <typename Enum>
int Raw(const Enum& value) {
  // The copy below reads exactly one int, so an enumeration of another size must fail to compile
  // rather than be read short or past its end.
  static_assert(sizeof(Enum) == sizeof(int));
  int raw = 0;
  // Copying the bytes avoids loading the value as the enumeration, which is where an out-of-range
  // number would be undefined.
  std::memcpy(&raw, &value, sizeof raw);
  return raw;
}

// ATK takes UTF-8 while the controls hold cp1250. The byte length may grow here, but the number of
// characters does not, so offsets found in the cp1250 text still count characters in the result.
std::string Utf8(const std::string& cp1250) {
  return Cp1250ToUtf8(cp1250);
}

// A client's request is done on a later turn of the loop, by which time the control (or the
// box) may be gone, and with it the bridge's own reference to the object. The work holds one of
// its own and runs only while the object still stands for something; else it does nothing.
void DeferFor(AtkObject* object, std::function<void(OnirkaAccessible& target)> work) {
  // std::function needs work that can be copied, so the single GObject reference sits in a shared
  // pointer: copies share it, and the last one to go gives it back.
  std::shared_ptr<AtkObject> held(ATK_OBJECT(g_object_ref(object)), g_object_unref);
  // The host is used without a test here; callers check it before they promise the client
  // anything.
  host->Defer([held = std::move(held), work = std::move(work)] {
    OnirkaAccessible* self = Self(held.get());
    // Asked again when the work runs, because the control may have been detached since the request
    // was accepted.
    if (self->accessible == nullptr) return;
    work(*self);
  });
}

// The same control answers for itself and for its items; the item number decides which states are
// meant. No control gives an empty mask.
uint32_t StatesOf(OnirkaAccessible* self) {
  if (self->accessible == nullptr) return 0;
  if (self->item >= 0) return self->accessible->AccessibleItemStates(self->item);
  return self->accessible->AccessibleStates();
}

// --- AtkObject ---

// Controls whose children are items made on demand: the list and the popup menu.
bool HasItems(OnirkaAccessible* self) {
  // An item shares its list's control, so without the test on the item number each row would claim
  // the whole list as its children.
  if (self->accessible == nullptr || self->item >= 0) return false;
  const TAccessibleRole role = self->accessible->AccessibleRole();
  return role == TAccessibleRole::List || role == TAccessibleRole::PopupMenu;
}

// Must agree with RefChild: both take the item path for lists and popup menus, and the host's
// children for the rest.
gint GetNChildren(AtkObject* object) {
  if (host == nullptr) return 0;
  OnirkaAccessible* self = Self(object);
  // A list's items are counted, not made: the list holds thousands.
  if (HasItems(self)) return std::max(0, self->accessible->AccessibleItemCount());
  return static_cast<gint>(host->Children(object).size());
}

// Hands the caller a reference of its own, as ATK expects of its ref_ calls; the pointers the host
// returns are only borrowed. An index outside the children gives null.
AtkObject* RefChild(AtkObject* object, gint index) {
  if (host == nullptr || index < 0) return nullptr;
  OnirkaAccessible* self = Self(object);
  // A list's items are made only when asked for, one by one: the list holds thousands.
  if (HasItems(self)) {
    // Tested before the host is asked, so that no object is made for a row that does not exist:
    // with 5 items, index 5 stops here.
    if (index >= self->accessible->AccessibleItemCount()) return nullptr;
    AtkObject* item = host->ItemFor(self->accessible, index);
    return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
  }
  std::vector<AtkObject*> children = host->Children(object);
  if (static_cast<size_t>(index) >= children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(index)]));
}

// An item knows its place, so no search is made among thousands of siblings. Other objects are
// looked up by pointer among their parent's children, and -1 means no parent, no host or not found
// there.
gint GetIndexInParent(AtkObject* object) {
  OnirkaAccessible* self = Self(object);
  if (self->item >= 0) return self->item;
  if (host == nullptr || object->accessible_parent == nullptr) return -1;
  std::vector<AtkObject*> siblings = host->Children(object->accessible_parent);
  auto it = std::find(siblings.begin(), siblings.end(), object);
  return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

// Returns a new set that the caller owns.
AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  OnirkaAccessible* self = Self(object);
  if (self->accessible == nullptr) {
    // The application's object has no control even while it is alive, so a null control marks
    // others as defunct but not this one.
    if (object->role != ATK_ROLE_APPLICATION) atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const uint32_t states = StatesOf(self);
  // The control's mask is translated bit by bit through the table; a bit without an entry there
  // adds no state.
  for (const auto& [bit, state] : kAtkStates) {
    if (states & bit) atk_state_set_add_state(set, state);
  }
  return set;
}

// The set owns the attribute and both strings, which are allocated with GLib because ATK frees
// them with g_free. Prepending makes a new head, so the caller must keep the returned pointer.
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
  if (self->accessible != nullptr && self->item >= 0) {
    // Item numbers start at 0 and spoken positions at 1: item 4 of a list of 2832 gives "5" and
    // "2832".
    set = AddAttribute(set, "posinset", std::to_string(self->item + 1));
    set = AddAttribute(set, "setsize", std::to_string(self->accessible->AccessibleItemCount()));
  }
  return set;
}

}  // namespace

// The derived types inherit these slots when GObject copies the parent's class, which is why their
// own class functions can stay empty.
void onirka_accessible_class_init(OnirkaAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = GetNChildren;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = GetIndexInParent;
  atk->ref_state_set = RefStateSet;
  atk->get_attributes = GetAttributes;
}

void onirka_accessible_init(OnirkaAccessible* self) {
  self->accessible = nullptr;
  // GObject clears new memory to zero, and 0 would mean the first item; -1 makes a fresh object
  // stand for no item until its maker fills it in.
  self->item = -1;
}

// The type macros require these functions by name. The derived types differ only in the interfaces
// they add, so there is nothing to set up.
void onirka_text_class_init(OnirkaTextClass*) {}
void onirka_text_init(OnirkaText*) {}
void onirka_list_class_init(OnirkaListClass*) {}
void onirka_list_init(OnirkaList*) {}
void onirka_table_class_init(OnirkaTableClass*) {}
void onirka_table_init(OnirkaTable*) {}
void onirka_button_class_init(OnirkaButtonClass*) {}
void onirka_button_init(OnirkaButton*) {}
void onirka_frame_class_init(OnirkaFrameClass*) {}
void onirka_frame_init(OnirkaFrame*) {}

namespace {

// --- AtkComponent ---

TRect ExtentsOf(OnirkaAccessible* self) {
  // Rectangles are in screen co-ordinates; without a control the rectangle is the default one. The
  // conversions below start from this.
  if (self->accessible == nullptr) return {};
  if (self->item >= 0) return self->accessible->AccessibleItemExtents(self->item);
  return self->accessible->AccessibleExtents();
}

// A client may send any int: sums with it stop at the ends of the range instead of wrapping, so a
// point far off stays far off.
int Shifted(gint value, int by) {
  // The sum is made in 64 bits and then clamped: 2147483647 shifted by 100 stays 2147483647
  // instead of turning negative.
  return static_cast<int>(
      std::clamp<long long>(static_cast<long long>(value) + by, INT_MIN, INT_MAX));
}

// A point in the given co-ordinates, on the screen.
TPoint ScreenPoint(AtkObject* object, gint x, gint y, AtkCoordType coords) {
  OnirkaAccessible* self = Self(object);
  // The opposite of the shift in GetExtents: with the window's left edge at 200, a client's x of
  // 30 becomes 230. An object without a window keeps the point as it came.
  if (Raw(coords) == ATK_XY_WINDOW && self->accessible != nullptr) {
    if (TAccessible* form = self->accessible->AccessibleWindow()) {
      const TRect window = form->AccessibleExtents();
      return {Shifted(x, window.Left), Shifted(y, window.Top)};
    }
  } else if (Raw(coords) == ATK_XY_PARENT && object->accessible_parent != nullptr) {
    const TRect parent = ExtentsOf(Self(object->accessible_parent));
    return {Shifted(x, parent.Left), Shifted(y, parent.Top)};
  }
  // Screen co-ordinates need no change, and a number ATK does not define is treated the same way.
  return {x, y};
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
  OnirkaAccessible* self = Self(component);
  // Starts on the screen, then subtracts the corner of the window or the parent: a control at 230
  // in a window at 200 is reported at 30.
  TRect r = ExtentsOf(self);
  if (Raw(coords) == ATK_XY_WINDOW && self->accessible != nullptr) {
    if (TAccessible* form = self->accessible->AccessibleWindow()) {
      const TRect window = form->AccessibleExtents();
      r = r.Offset(-window.Left, -window.Top);
    }
  } else if (Raw(coords) == ATK_XY_PARENT) {
    AtkObject* parent = ATK_OBJECT(component)->accessible_parent;
    // Only a parent that is a control in its own right has a corner to subtract. Under the
    // application's object, which has no control, the rectangle stays in screen co-ordinates.
    if (parent != nullptr && Self(parent)->accessible != nullptr && Self(parent)->item < 0 &&
        Self(parent) != self) {
      const TRect p = ExtentsOf(Self(parent));
      r = r.Offset(-p.Left, -p.Top);
    }
  }
  // Callers may pass null for the values they do not want.
  if (x != nullptr) *x = r.Left;
  if (y != nullptr) *y = r.Top;
  if (width != nullptr) *width = r.Width();
  if (height != nullptr) *height = r.Height();
}

// TRUE says that the request was accepted, not that the focus has moved: that happens on a later
// turn. Items are refused, as only a whole control can take the focus.
gboolean GrabFocus(AtkComponent* component) {
  OnirkaAccessible* self = Self(component);
  TAccessible* accessible = self->accessible;
  if (accessible == nullptr || self->item >= 0 || !accessible->AccessibleCanFocus() ||
      host == nullptr) {
    return FALSE;
  }
  DeferFor(ATK_OBJECT(component),
           [](OnirkaAccessible& target) { target.accessible->AccessibleFocus(); });
  return TRUE;
}

// The child under a point: in a list only its rows are looked at, never its thousands of
// items one by one.
AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  AtkObject* object = ATK_OBJECT(component);
  OnirkaAccessible* self = Self(object);
  // An item has no children to find.
  if (host == nullptr || self->accessible == nullptr || self->item >= 0) return nullptr;
  const TPoint p = ScreenPoint(object, x, y, coords);
  if (self->accessible->AccessibleRole() == TAccessibleRole::List) {
    // The control works out the row from the point itself, so at most one item object is made; a
    // negative index means no row lies there.
    const int index = self->accessible->AccessibleItemAtPoint(p);
    AtkObject* item = index >= 0 ? host->ItemFor(self->accessible, index) : nullptr;
    return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
  }
  for (AtkObject* child : host->Children(object)) {
    OnirkaAccessible* c = Self(child);
    // A hidden control may still have a rectangle, which would otherwise catch points meant for
    // what is shown in its place.
    if (c->accessible == nullptr || !(StatesOf(c) & asShowing)) continue;
    // The first match in the host's order wins where children overlap.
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
  // Read afresh at each call, so the answer follows the control's present text; without a control
  // it is empty.
  OnirkaAccessible* self = Self(text);
  if (self->accessible == nullptr) return {};
  return Utf8(self->accessible->AccessibleText());
}

gchar* GetText(AtkText* text, gint start, gint end) {
  const std::string s = TextOf(text);
  const glong length = g_utf8_strlen(s.c_str(), -1);
  // A negative end means the end of the text, as in ATK. The end is settled first because it
  // bounds the start: in 10 characters, start 8 and end 5 become 5 and 5, an empty string rather
  // than a negative length.
  if (end < 0 || end > length) end = static_cast<gint>(length);
  start = std::clamp<gint>(start, 0, end);
  return g_utf8_substring(s.c_str(), start, end);
}

gint GetCharacterCount(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(TextOf(text).c_str(), -1));
}

gint GetCaretOffset(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  // -1 stands for no caret when the control is gone.
  return self->accessible != nullptr ? self->accessible->AccessibleCaret() : -1;
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
  const std::string s = TextOf(text);
  const glong length = g_utf8_strlen(s.c_str(), -1);
  // The offset equal to the length is a valid caret place but has no character, and walking the
  // UTF-8 string beyond its end would read outside it.
  if (offset < 0 || offset >= length) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

std::vector<int> LineStartsOf(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  // Without a control the text counts as one line that starts at 0.
  if (self->accessible == nullptr) return {0};
  return self->accessible->AccessibleLineStarts();
}

// The range was found in cp1250 bytes but is cut in UTF-8 characters, which match one to one:
// range 1 to 3 of "żółw" gives "ół", though it takes four bytes there. The caller frees the
// string.
gchar* Piece(const std::string& utf8, const TTextRange& range, gint* startOut, gint* endOut) {
  if (startOut != nullptr) *startOut = range.start;
  if (endOut != nullptr) *endOut = range.end;
  return g_utf8_substring(utf8.c_str(), range.start, range.end);
}

// An offset outside the text gets an empty answer, never NULL: the bus bridge has no use for
// NULL there.
gchar* Nothing(gint* startOut, gint* endOut) {
  // The start of -1 is what tells GetTextNextTo that no unit was found; an empty unit at a real
  // place keeps its offsets.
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
// The ATK side is kept as a plain int, so that it compares directly with what Raw read from the
// client.
constexpr std::pair<int, TTextGranularity> kGranularities[] = {
    {ATK_TEXT_GRANULARITY_CHAR, TTextGranularity::Char},
    {ATK_TEXT_GRANULARITY_WORD, TTextGranularity::Word},
    {ATK_TEXT_GRANULARITY_SENTENCE, TTextGranularity::Sentence},
    {ATK_TEXT_GRANULARITY_LINE, TTextGranularity::Line},
    {ATK_TEXT_GRANULARITY_PARAGRAPH, TTextGranularity::Paragraph},
};

// This overload and the next give both kinds of unit one name, so that PieceAt picks the right
// search from the type in its table.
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
  // A unit missing from the table ends here, before the control is asked for its text.
  if (self->accessible == nullptr || found == std::end(units)) return Nothing(startOut, endOut);
  const std::string cp1250 = self->accessible->AccessibleText();
  TTextRange range;
  // The search runs on the cp1250 bytes, and only the finished range is applied to the UTF-8 form.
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
  // Only the unit's two ends are wanted here, so its text is freed at once.
  g_free(GetTextAtOffset(text, offset, boundary, &start, &end));
  if (start < 0) return Nothing(startOut, endOut);
  const gint length = GetCharacterCount(text);
  // Going forward, a unit that does not end past the offset would lead to the same place again, so
  // it counts as having no next one. Going back, a unit that starts at 0 has nothing before it.
  if (after ? end >= length || end <= offset : start <= 0) {
    // An empty piece at the very edge of the text, with both offsets there, tells the client that
    // it ran out of text, unlike the -1 of a failed lookup.
    const gint edge = after ? length : 0;
    if (startOut != nullptr) *startOut = edge;
    if (endOut != nullptr) *endOut = edge;
    return g_strdup("");
  }
  // Any offset inside the neighbour finds it, and the nearest one is used: for a unit from 4 to 7
  // in a text of 11 characters, the next is looked up at 7 and the previous at 3.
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
  // The length itself counts as inside, so that a caret after the last character still gets the
  // run.
  const bool inside = offset >= 0 && offset <= length;
  if (startOut != nullptr) *startOut = inside ? 0 : -1;
  if (endOut != nullptr) *endOut = inside ? length : -1;
  // A null set is an empty attribute list in ATK, not a failure; the offsets carry the answer.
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
  if (self->accessible != nullptr) r = self->accessible->AccessibleCharExtents(offset);
  // The control gives screen co-ordinates, so the window's corner comes off: a character at 230 in
  // a window at 200 is at 30. An empty rectangle has no place to convert.
  if (!r.IsEmpty() && Raw(coords) == ATK_XY_WINDOW) {
    if (TAccessible* form = self->accessible->AccessibleWindow()) {
      const TRect window = form->AccessibleExtents();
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
  if (self->accessible == nullptr) return -1;
  const TPoint p = ScreenPoint(ATK_OBJECT(text), x, y, coords);
  // The size in cp1250 bytes is the number of characters, so the index that matches can be
  // returned as the offset without conversion.
  const int length = static_cast<int>(self->accessible->AccessibleText().size());
  // The texts are a few hundred characters at most.
  for (int i = 0; i < length; ++i) {
    if (self->accessible->AccessibleCharExtents(i).Contains(p.X, p.Y)) return i;
  }
  // -1 where the point touches no character, such as the blank space after a line's end.
  return -1;
}

gint GetNSelections(AtkText* text) {
  OnirkaAccessible* self = Self(text);
  if (self->accessible == nullptr) return 0;
  const auto [start, end] = self->accessible->AccessibleSelection();
  // Equal ends are only a caret: 3 and 3 is no selection, 3 and 5 is one.
  return start != end ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint index, gint* startOut, gint* endOut) {
  OnirkaAccessible* self = Self(text);
  // There is at most one selection, so 0 is the only index that can be answered. Otherwise both
  // offsets are 0 and the text is null.
  if (self->accessible == nullptr || index != 0 || GetNSelections(text) == 0) {
    if (startOut != nullptr) *startOut = 0;
    if (endOut != nullptr) *endOut = 0;
    return nullptr;
  }
  const auto [start, end] = self->accessible->AccessibleSelection();
  return Piece(TextOf(text), {start, end}, startOut, endOut);
}

// Placing the caret or the selection is done on the loop, as a key would do it.
gboolean SetSelectionRange(AtkText* text, gint start, gint end) {
  OnirkaAccessible* self = Self(text);
  TAccessible* accessible = self->accessible;
  // The number of characters is also the last valid caret place, so both ends may equal it. The
  // limits are tested now because FALSE has to be returned before the work is put off.
  const gint length = GetCharacterCount(text);
  if (accessible == nullptr || host == nullptr || start < 0 || end < 0 || start > length ||
      end > length) {
    return FALSE;
  }
  DeferFor(ATK_OBJECT(text), [start, end](OnirkaAccessible& target) {
    target.accessible->AccessibleSetSelection(start, end);
  });
  return TRUE;
}

gboolean SetSelection(AtkText* text, gint index, gint start, gint end) {
  // Index 0 is the only selection a text has.
  return index == 0 && SetSelectionRange(text, start, end);
}

gboolean AddSelection(AtkText* text, gint start, gint end) {
  // A second selection cannot be added beside the first, and an empty one would only move the
  // caret, so both are refused.
  return GetNSelections(text) == 0 && start != end && SetSelectionRange(text, start, end);
}

gboolean RemoveSelection(AtkText* text, gint index) {
  OnirkaAccessible* self = Self(text);
  if (index != 0 || GetNSelections(text) == 0 || self->accessible == nullptr) return FALSE;
  // Removing the selection means collapsing it onto the caret: with 2 to 6 selected and the caret
  // at 6, the new range is 6 to 6.
  const int caret = self->accessible->AccessibleCaret();
  return SetSelectionRange(text, caret, caret);
}

gboolean SetCaretOffset(AtkText* text, gint offset) {
  // A caret is a range with equal ends, so moving it shares the checks and the deferral of a
  // selection.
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
  // The name has two overloads, for texts and for lists; the slot's own type selects the one that
  // takes an AtkText.
  iface->add_selection = AddSelection;
  iface->remove_selection = RemoveSelection;
}

// --- AtkSelection (the list) ---

gint SelectedOf(AtkSelection* selection) {
  OnirkaAccessible* self = Self(selection);
  // The one source for the selection and table queries; -1 means nothing selected or no control.
  return self->accessible != nullptr ? self->accessible->AccessibleSelectedItem() : -1;
}

// The index is the item's number in the list. It is checked against the present count, and the
// selecting itself waits for a later turn.
gboolean AddSelection(AtkSelection* selection, gint index) {
  OnirkaAccessible* self = Self(selection);
  TAccessible* list = self->accessible;
  if (list == nullptr || host == nullptr || index < 0 || index >= list->AccessibleItemCount()) {
    return FALSE;
  }
  DeferFor(ATK_OBJECT(selection),
           [index](OnirkaAccessible& target) { target.accessible->AccessibleSelectItem(index); });
  return TRUE;
}

AtkObject* RefSelection(AtkSelection* selection, gint i) {
  const gint selected = SelectedOf(selection);
  // Here i counts among the selected items, not among all of them, and with one selection at most
  // only 0 exists. A selected item also proves that the control is there, so it can be used below
  // without a test.
  if (i != 0 || selected < 0 || host == nullptr) return nullptr;
  AtkObject* item = host->ItemFor(Self(selection)->accessible, selected);
  return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
}

gint GetSelectionCount(AtkSelection* selection) {
  return SelectedOf(selection) >= 0 ? 1 : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint index) {
  // Without the test for a negative index, a client asking about -1 would match the -1 that means
  // nothing is selected.
  return index >= 0 && SelectedOf(selection) == index;
}

void SelectionInit(AtkSelectionIface* iface) {
  iface->add_selection = AddSelection;
  iface->ref_selection = RefSelection;
  iface->get_selection_count = GetSelectionCount;
  iface->is_child_selected = IsChildSelected;
}

// --- AtkTable (the list, as a table of one column) ---
// A screen reader counts a table's rows by asking, where it would walk a list's thousands of
// items one call at a time to count them.

gint ItemCountOf(AtkTable* table) {
  OnirkaAccessible* self = Self(table);
  // A negative count from the control is taken as an empty list, so that the row limits stay
  // sound.
  return self->accessible != nullptr ? std::max(0, self->accessible->AccessibleItemCount()) : 0;
}

gint GetNRows(AtkTable* table) {
  return ItemCountOf(table);
}

gint GetNColumns(AtkTable* table) {
  // An empty list has no column either, which agrees with IsCell finding no cell in it.
  return ItemCountOf(table) > 0 ? 1 : 0;
}

// The shared limit for the table's cell lookups: column 0 and a row below the item count. With 3
// items, rows 0 to 2 pass. A control that is gone has no rows, so nothing passes.
bool IsCell(AtkTable* table, gint row, gint column) {
  return column == 0 && row >= 0 && row < ItemCountOf(table);
}

AtkObject* RefAt(AtkTable* table, gint row, gint column) {
  if (host == nullptr || !IsCell(table, row, column)) return nullptr;
  // IsCell has already shown that the control exists, since without one there would be no rows.
  AtkObject* item = host->ItemFor(Self(table)->accessible, row);
  return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
}

gint GetIndexAt(AtkTable* table, gint row, gint column) {
  // With a single column a cell's index is its row, so row 7 has index 7; the two methods that
  // follow turn this round.
  return IsCell(table, row, column) ? row : -1;
}

gint GetRowAtIndex(AtkTable* table, gint index) {
  return IsCell(table, index, 0) ? index : -1;
}

gint GetColumnAtIndex(AtkTable* table, gint index) {
  return IsCell(table, index, 0) ? 0 : -1;
}

// A cell covers one row and one column, so the same function fills both extent slots; 0 means no
// such cell.
gint GetExtentAt(AtkTable* table, gint row, gint column) {
  return IsCell(table, row, column) ? 1 : 0;
}

gboolean IsRowSelected(AtkTable* table, gint row) {
  // As in IsChildSelected, a row of -1 must not match the -1 of an empty selection.
  return row >= 0 && SelectedOf(ATK_SELECTION(table)) == row;
}

gboolean IsSelected(AtkTable* table, gint row, gint column) {
  return column == 0 && IsRowSelected(table, row);
}

gint GetSelectedRows(AtkTable* table, gint** rows) {
  const gint selected = SelectedOf(ATK_SELECTION(table));
  // A caller that wants only the number may pass null. Otherwise the array is allocated with GLib
  // and the caller frees it; with nothing selected it is null.
  if (rows != nullptr) {
    *rows = nullptr;
    if (selected >= 0) {
      *rows = g_new(gint, 1);
      **rows = selected;
    }
  }
  return selected >= 0 ? 1 : 0;
}

gint GetSelectedColumns(AtkTable*, gint** columns) {
  // Selection goes by rows, so no column is reported even while a row is selected.
  if (columns != nullptr) *columns = nullptr;
  return 0;
}

void TableInit(AtkTableIface* iface) {
  iface->ref_at = RefAt;
  iface->get_index_at = GetIndexAt;
  iface->get_row_at_index = GetRowAtIndex;
  iface->get_column_at_index = GetColumnAtIndex;
  iface->get_n_rows = GetNRows;
  iface->get_n_columns = GetNColumns;
  iface->get_row_extent_at = GetExtentAt;
  iface->get_column_extent_at = GetExtentAt;
  iface->is_row_selected = IsRowSelected;
  iface->is_selected = IsSelected;
  iface->get_selected_rows = GetSelectedRows;
  iface->get_selected_columns = GetSelectedColumns;
}

// --- AtkAction (the buttons) ---

gint GetNActions(AtkAction* action) {
  // An object whose control is gone offers no action, in line with DoAction refusing it.
  OnirkaAccessible* self = Self(action);
  return self->accessible != nullptr ? 1 : 0;
}

const gchar* GetActionName(AtkAction*, gint i) {
  // A constant string that the caller must not free. This name is the fixed one for programs to
  // match; the localized one below is for people to read.
  return i == 0 ? "click" : nullptr;
}

const gchar* GetLocalizedActionName(AtkAction*, gint i) {
  return i == 0 ? "kliknij" : nullptr;
}

gboolean DoAction(AtkAction* action, gint i) {
  OnirkaAccessible* self = Self(action);
  if (i != 0 || host == nullptr) return FALSE;
  TAccessible* accessible = self->accessible;
  // The control must be on the screen even when the action is meant for one of its items.
  if (accessible == nullptr || !(accessible->AccessibleStates() & asShowing)) return FALSE;
  // Items and whole controls have separate actions, and an item must also be enabled by its own
  // states.
  if (self->item >= 0) {
    if (!(accessible->AccessibleItemStates(self->item) & asEnabled)) return FALSE;
    // The item number is read from the object when the work runs; DeferFor keeps that object alive
    // until then.
    DeferFor(ATK_OBJECT(action), [](OnirkaAccessible& target) {
      target.accessible->AccessibleItemAction(target.item);
    });
    return TRUE;
  }
  DeferFor(ATK_OBJECT(action),
           [](OnirkaAccessible& target) { target.accessible->AccessibleAction(); });
  return TRUE;
}

void ActionInit(AtkActionIface* iface) {
  iface->get_n_actions = GetNActions;
  iface->get_name = GetActionName;
  iface->get_localized_name = GetLocalizedActionName;
  iface->do_action = DoAction;
}

}  // namespace

void SetAtkObjectHost(TAtkObjectHost* newHost) {
  // The pointer is only borrowed, so it has to be set to null or replaced before the host it
  // points to is destroyed.
  host = newHost;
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
  // The offsets are already -1 at this point, so the early returns give the same answer as Nothing
  // does.
  if (!ATK_IS_TEXT(text)) return g_strdup("");
  // The granularity is compared as a plain integer because a client may send a number outside the
  // enumeration.
  if (offset < 0 || Raw(granularity) < ATK_TEXT_GRANULARITY_CHAR ||
      Raw(granularity) > ATK_TEXT_GRANULARITY_PARAGRAPH) {
    return g_strdup("");
  }
  AtkTextIface* iface = ATK_TEXT_GET_IFACE(text);
  gchar* result = iface->get_string_at_offset != nullptr
                      ? iface->get_string_at_offset(text, offset, granularity, start, end)
                      : nullptr;
  // A null from the object, or a missing slot, becomes an empty string from GLib, so the caller
  // can free the result in the same way in each case.
  return result != nullptr ? result : g_strdup("");
}
