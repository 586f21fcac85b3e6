/*
 * Gives controls and forms a shared vocabulary for input: enums for buttons, modifiers, closing
 * and cursors, key constants, and callback types. The callbacks are std::function objects, so one
 * that was not assigned is empty and must be tested before the call.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TObject {
 public:
  virtual ~TObject() = default;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// One bit each, so a state is built with | and tested with &: ssShift with ssCtrl is 1 + 4 = 5.
enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32
};
using TShiftState = unsigned;

// A TCloseEvent handler gets this by reference and answers by overwriting it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

enum TCursor { crDefault, crArrow, crHandPoint, crIBeam };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TTextEvent = std::function<void(TObject* sender, const std::string& text)>;

// Windows virtual-key codes, the ones the program and its controls look at.
namespace VK {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                   Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                   Right = 39, Down = 40, Insert = 45, Delete = 46, Apps = 93, F1 = 112, F4 = 115,
                   F10 = 121, F12 = 123;
}
