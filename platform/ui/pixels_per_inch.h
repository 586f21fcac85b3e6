#pragma once

#include <string>

// Pixels per inch the form can be scaled to. Far past this range a form would need bitmaps larger
// than the screen can hold, and a setting that low or that high is a typing slip, not a screen.
constexpr int kLeastPixelsPerInch = 48;
constexpr int kMostPixelsPerInch = 480;
constexpr int kDefaultPixelsPerInch = 96;

// Brings any value into that range; zero and below mean "not set".
int SanePixelsPerInch(int ppi);

// Reads a resolution setting such as "Xft.dpi: 144" or "120.5"; anything that is not a number
// gives the default.
int PixelsPerInchFromSetting(const std::string& value);
