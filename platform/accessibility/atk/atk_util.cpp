#include "platform/accessibility/atk/atk_util.h"

#include <map>
#include <utility>

#include "platform/accessibility/atk/onirka_accessible.h"

namespace {

AtkObject* root = nullptr;

AtkObject* GetRoot() {
  return root;
}

const gchar* GetToolkitName() {
  return "onirka";
}

// The program's own version, as --version and the package give it.
const gchar* GetToolkitVersion() {
  return ONIRKA_VERSION;
}

std::map<guint, std::pair<guint, gulong>>& Hooks() {
  static std::map<guint, std::pair<guint, gulong>> hooks;
  return hooks;
}

std::function<void()>& Hooked() {
  static std::function<void()> hooked;
  return hooked;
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
      if (Hooks().empty() && Hooked()) Hooked()();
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

}  // namespace

void InstallAtkUtil() {
  // The bus bridge looks our signals up by their types' names as it starts ("AtkWindow" for
  // window:activate): an interface whose signals were never made yet has none to find, and its
  // events would never reach the bus.
  for (GType type : {onirka_accessible_get_type(), onirka_text_get_type(), onirka_list_get_type(),
                     onirka_table_get_type(), onirka_button_get_type(), onirka_frame_get_type()}) {
    g_type_class_unref(g_type_class_ref(type));
  }
  for (GType iface : {ATK_TYPE_WINDOW, ATK_TYPE_TEXT, ATK_TYPE_SELECTION, ATK_TYPE_ACTION,
                      ATK_TYPE_COMPONENT, ATK_TYPE_TABLE}) {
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

void SetAtkUtilRoot(AtkObject* newRoot) {
  root = newRoot;
}

bool AtkKeySnooping() {
  return !KeySnoopers().empty();
}

bool SnoopAtkKey(AtkKeyEventStruct& event) {
  // A snooper may take itself away while it runs.
  const std::map<guint, TKeySnooper> snoopers = KeySnoopers();
  bool consumed = false;
  for (const auto& [id, snooper] : snoopers) {
    if (KeySnoopers().count(id) == 0) continue;
    consumed |= snooper.function(&event, snooper.data) != 0;
  }
  return consumed;
}

void OnAtkSignalsHooked(std::function<void()> hooked) {
  Hooked() = std::move(hooked);
}
