#include "platform/backend/x11/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/cp1250.h"

namespace {

// Codes the rest of the program has no use for, named here for the table.
constexpr uint16_t kClear = 12, kPause = 19, kCapital = 20, kPrint = 44, kLeftWin = 0x5B,
                   kRightWin = 0x5C, kApps = 0x5D, kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B,
                   kSubtract = 0x6D, kDecimal = 0x6E, kDivide = 0x6F, kF1 = 112, kNumLock = 0x90,
                   kScroll = 0x91;
// The punctuation keys, named by what they carry on a US keyboard.
constexpr uint16_t kSemicolon = 0xBA, kEquals = 0xBB, kComma = 0xBC, kMinus = 0xBD, kPeriod = 0xBE,
                   kSlash = 0xBF, kBackquote = 0xC0, kLeftBracket = 0xDB, kBackslash = 0xDC,
                   kRightBracket = 0xDD, kQuote = 0xDE;

struct TNamedKey {
  unsigned long keysym;
  uint16_t key;
};

constexpr TNamedKey kByName[] = {
    {XK_BackSpace, VK::Back},
    {XK_Tab, VK::Tab},
    {XK_ISO_Left_Tab, VK::Tab},
    {XK_Return, VK::Return},
    {XK_KP_Enter, VK::Return},
    {XK_Shift_L, VK::Shift},
    {XK_Shift_R, VK::Shift},
    {XK_Control_L, VK::Control},
    {XK_Control_R, VK::Control},
    {XK_Alt_L, VK::Menu},
    {XK_Alt_R, VK::Menu},
    {XK_Meta_L, VK::Menu},
    {XK_Meta_R, VK::Menu},
    {XK_ISO_Level3_Shift, VK::Menu},
    {XK_Pause, kPause},
    {XK_Caps_Lock, kCapital},
    {XK_Escape, VK::Escape},
    {XK_space, VK::Space},
    {XK_Prior, VK::Prior},
    {XK_Next, VK::Next},
    {XK_End, VK::End},
    {XK_Home, VK::Home},
    {XK_Left, VK::Left},
    {XK_Up, VK::Up},
    {XK_Right, VK::Right},
    {XK_Down, VK::Down},
    {XK_Print, kPrint},
    {XK_Insert, VK::Insert},
    {XK_Delete, VK::Delete},
    {XK_Super_L, kLeftWin},
    {XK_Super_R, kRightWin},
    {XK_Menu, kApps},
    {XK_Num_Lock, kNumLock},
    {XK_Scroll_Lock, kScroll},
    {XK_semicolon, kSemicolon},
    {XK_equal, kEquals},
    {XK_comma, kComma},
    {XK_minus, kMinus},
    {XK_period, kPeriod},
    {XK_slash, kSlash},
    {XK_grave, kBackquote},
    {XK_bracketleft, kLeftBracket},
    {XK_backslash, kBackslash},
    {XK_bracketright, kRightBracket},
    {XK_apostrophe, kQuote},
    // The keypad as number lock leaves it.
    {XK_KP_Home, VK::Home},
    {XK_KP_End, VK::End},
    {XK_KP_Prior, VK::Prior},
    {XK_KP_Next, VK::Next},
    {XK_KP_Left, VK::Left},
    {XK_KP_Up, VK::Up},
    {XK_KP_Right, VK::Right},
    {XK_KP_Down, VK::Down},
    {XK_KP_Insert, VK::Insert},
    {XK_KP_Delete, VK::Delete},
    {XK_KP_Begin, kClear},
    {XK_KP_Multiply, kMultiply},
    {XK_KP_Add, kAdd},
    {XK_KP_Subtract, kSubtract},
    {XK_KP_Decimal, kDecimal},
    {XK_KP_Separator, kDecimal},
    {XK_KP_Divide, kDivide},
};

uint16_t ByName(unsigned long keysym) {
  for (const TNamedKey& named : kByName) {
    if (named.keysym == keysym) return named.key;
  }
  return 0;
}

}  // namespace

uint16_t VirtualKeyOfKeysym(unsigned long unshifted, unsigned long typed) {
  if (unshifted >= XK_a && unshifted <= XK_z) return static_cast<uint16_t>('A' + unshifted - XK_a);
  if (unshifted >= XK_A && unshifted <= XK_Z) return static_cast<uint16_t>(unshifted);
  if (unshifted >= XK_0 && unshifted <= XK_9) return static_cast<uint16_t>(unshifted);
  if (unshifted >= XK_F1 && unshifted <= XK_F24) {
    return static_cast<uint16_t>(kF1 + (unshifted - XK_F1));
  }
  // A keypad key is a digit or an arrow depending on number lock, which only the typed keysym
  // knows.
  if (IsKeypadKey(unshifted)) {
    if (typed >= XK_KP_0 && typed <= XK_KP_9) {
      return static_cast<uint16_t>(kNumpad0 + (typed - XK_KP_0));
    }
    if (const uint16_t key = ByName(typed); key != 0) return key;
  }
  return ByName(unshifted);
}

TShiftState ShiftOfState(unsigned int state) {
  TShiftState shift = 0;
  if (state & ShiftMask) shift |= ssShift;
  if (state & ControlMask) shift |= ssCtrl;
  if (state & Mod1Mask) shift |= ssAlt;
  if (state & Button1Mask) shift |= ssLeft;
  if (state & Button2Mask) shift |= ssMiddle;
  if (state & Button3Mask) shift |= ssRight;
  return shift;
}

std::string NameOfKeysym(unsigned long keysym) {
  if (keysym == NoSymbol) return {};
  char* name = XKeysymToString(keysym);
  if (name == nullptr) return {};
  std::string result = name;
  // A Unicode keysym without a name of its own is named "U" and its code, in memory that Xlib
  // makes for each call and leaves to the caller; the names in its table are its own.
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
    char made[16];
    std::snprintf(made, sizeof made, keysym & 0xFF0000 ? "U%08lX" : "U%04lX", keysym & 0xFFFFFF);
    if (result == made) XFree(name);
  }
  return result;
}

void TX11KeyInput::Open() {
  if (opened_) return;
  opened_ = true;
  Display* display = display_;
  // The input method reads the locale's character set; Polish letters need a UTF-8 one, and a
  // program started with none (LANG unset) would get no text beyond ASCII from it.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0 ||
      !XSupportsLocale()) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
  }
  if (XSetLocaleModifiers("") != nullptr) method_ = XOpenIM(display, nullptr, nullptr, nullptr);
  // The method the environment names (XMODIFIERS) may not be running: the built-in one still
  // gives dead keys and Compose.
  if (method_ == nullptr && XSetLocaleModifiers("@im=none") != nullptr) {
    method_ = XOpenIM(display, nullptr, nullptr, nullptr);
  }
  // Held keys repeat as presses alone, without a release between them.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
}

TX11KeyInput::~TX11KeyInput() {
  if (method_ != nullptr) XCloseIM(method_);
}

XIC TX11KeyInput::CreateContext(::Window window, long& filterMask) {
  filterMask = 0;
  if (method_ == nullptr) return nullptr;
  XIC context = XCreateIC(method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, window, XNFocusWindow, window, nullptr);
  if (context != nullptr) XGetICValues(context, XNFilterEvents, &filterMask, nullptr);
  return context;
}

void TX11KeyInput::Translate(XKeyEvent& event, XIC context, uint32_t windowId,
                             std::deque<TInputEvent>& out) {
  const bool press = event.type == KeyPress;
  TInputEvent key;
  key.window = windowId;
  key.shift = ShiftOfState(event.state);
  const unsigned long unshifted = XLookupKeysym(&event, 0);
  KeySym typed = NoSymbol;
  std::string utf8;
  if (press) {
    char buffer[64];
    Status status = 0;
    int length = 0;
    if (context != nullptr) {
      length = Xutf8LookupString(context, &event, buffer, sizeof buffer - 1, &typed, &status);
      if (status == XBufferOverflow) {
        std::string big(static_cast<size_t>(length) + 1, '\0');
        length = Xutf8LookupString(context, &event, big.data(), length, &typed, &status);
        utf8.assign(big.data(), static_cast<size_t>(std::max(length, 0)));
      } else if (status == XLookupChars || status == XLookupBoth) {
        utf8.assign(buffer, static_cast<size_t>(length));
      }
      if (status != XLookupKeySym && status != XLookupBoth) typed = NoSymbol;
    } else {
      length = XLookupString(&event, buffer, sizeof buffer - 1, &typed, nullptr);
      // Without an input method the map's keysyms are all there is; Latin-1 is their text.
      for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        if (c < 0x80) {
          utf8 += static_cast<char>(c);
        } else {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
    }
    pressed_.insert(event.keycode);
  } else {
    // A release of a key pressed before the focus came (the Alt+F4 that closed the window
    // before us) is not ours.
    if (pressed_.erase(event.keycode) == 0) return;
    char ignored[8];
    XLookupString(&event, ignored, sizeof ignored, &typed, nullptr);
  }
  if (typed == NoSymbol) typed = unshifted;
  key.keysym = static_cast<uint32_t>(typed);
  key.keycode = static_cast<uint16_t>(event.keycode);
  const std::string text = Utf8ToCp1250(utf8);
  // Control characters are keys, not text to type.
  const bool printable =
      !text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F;
  if (printable) key.text = text;
  // Without a window manager Alt+F4 is only a key; it is the system close command all the same.
  if (press && unshifted == XK_F4 && (event.state & Mod1Mask)) {
    key.kind = TInputEvent::CloseRequest;
    out.push_back(key);
    return;
  }
  key.kind = press ? TInputEvent::KeyDown : TInputEvent::KeyUp;
  key.key = VirtualKeyOfKeysym(unshifted, typed);
  out.push_back(key);
  // Text typed with Ctrl or the left Alt is a shortcut, not text; AltGr's letters are text.
  if (press && printable && (event.state & (ControlMask | Mod1Mask)) == 0) {
    TInputEvent typedText;
    typedText.kind = TInputEvent::Text;
    typedText.window = windowId;
    typedText.text = text;
    out.push_back(typedText);
  }
}
