#include "platform/backend/x11/x11_keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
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

// The older keysyms (Latin-2, punctuation, the euro) of the characters cp1250 holds beyond
// Latin-1, with their code points, as X's keysym definitions give them.
struct TKeysymCharacter {
  unsigned long keysym;
  char32_t character;
};

constexpr TKeysymCharacter kCharacters[] = {
    {0x01a1, 0x0104}, {0x01a2, 0x02d8}, {0x01a3, 0x0141}, {0x01a5, 0x013d}, {0x01a6, 0x015a},
    {0x01a9, 0x0160}, {0x01aa, 0x015e}, {0x01ab, 0x0164}, {0x01ac, 0x0179}, {0x01ae, 0x017d},
    {0x01af, 0x017b}, {0x01b1, 0x0105}, {0x01b2, 0x02db}, {0x01b3, 0x0142}, {0x01b5, 0x013e},
    {0x01b6, 0x015b}, {0x01b7, 0x02c7}, {0x01b9, 0x0161}, {0x01ba, 0x015f}, {0x01bb, 0x0165},
    {0x01bc, 0x017a}, {0x01bd, 0x02dd}, {0x01be, 0x017e}, {0x01bf, 0x017c}, {0x01c0, 0x0154},
    {0x01c3, 0x0102}, {0x01c5, 0x0139}, {0x01c6, 0x0106}, {0x01c8, 0x010c}, {0x01ca, 0x0118},
    {0x01cc, 0x011a}, {0x01cf, 0x010e}, {0x01d0, 0x0110}, {0x01d1, 0x0143}, {0x01d2, 0x0147},
    {0x01d5, 0x0150}, {0x01d8, 0x0158}, {0x01d9, 0x016e}, {0x01db, 0x0170}, {0x01de, 0x0162},
    {0x01e0, 0x0155}, {0x01e3, 0x0103}, {0x01e5, 0x013a}, {0x01e6, 0x0107}, {0x01e8, 0x010d},
    {0x01ea, 0x0119}, {0x01ec, 0x011b}, {0x01ef, 0x010f}, {0x01f0, 0x0111}, {0x01f1, 0x0144},
    {0x01f2, 0x0148}, {0x01f5, 0x0151}, {0x01f8, 0x0159}, {0x01f9, 0x016f}, {0x01fb, 0x0171},
    {0x01fe, 0x0163}, {0x01ff, 0x02d9}, {0x0aa9, 0x2014}, {0x0aaa, 0x2013}, {0x0aae, 0x2026},
    {0x0ac9, 0x2122}, {0x0ad0, 0x2018}, {0x0ad1, 0x2019}, {0x0ad2, 0x201c}, {0x0ad3, 0x201d},
    {0x0ad5, 0x2030}, {0x0ae6, 0x2022}, {0x0af1, 0x2020}, {0x0af2, 0x2021}, {0x0afd, 0x201a},
    {0x0afe, 0x201e}, {0x20ac, 0x20ac},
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

char32_t CharacterOfKeysym(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
    return static_cast<char32_t>(keysym);
  }
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return static_cast<char32_t>(keysym & 0xFFFFFF);
  for (const TKeysymCharacter& known : kCharacters) {
    if (known.keysym == keysym) return known.character;
  }
  return 0;
}

unsigned long KeysymOfCharacter(char32_t character) {
  if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0)) return 0;
  if (character < 0x100) return character;
  return character <= 0x10FFFF ? 0x01000000ul | character : 0;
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
      // Without an input method the map's keysyms are all there is. XLookupString gives their
      // text in the locale's encoding, or nothing where the locale cannot write it; ASCII (the
      // control characters with it) is the same in all of them, the rest is read off the keysym.
      length = XLookupString(&event, buffer, sizeof buffer - 1, &typed, nullptr);
      const bool ascii = std::all_of(buffer, buffer + std::max(length, 0),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      if (length > 0 && ascii) {
        utf8.assign(buffer, static_cast<size_t>(length));
      } else if (const char32_t c = CharacterOfKeysym(typed); c != 0) {
        const int byte = UnicodeToCp1250(c);
        if (byte >= 0) utf8 = Cp1250ToUtf8(std::string(1, static_cast<char>(byte)));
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
  const std::string text = Utf8ToCp1250(utf8);
  // Every key reaches the program with a keysym, which assistive technologies know keys by: one
  // that came without any (a code the keyboard map lacks) is named by what it typed.
  if (typed == NoSymbol && text.size() == 1)
    typed = KeysymOfCharacter(Cp1250ToUnicode(static_cast<unsigned char>(text[0])));
  key.keysym = static_cast<uint32_t>(typed);
  key.keycode = static_cast<uint16_t>(event.keycode);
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
