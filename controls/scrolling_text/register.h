#pragma once

// Lets a form design name the class "TScrollingText" and its own properties (Text, Speed,
// BackgroundColor, EdgeFadeWidth, Layout, TextDirection, PixelJump). Safe to call more than once.
void RegisterScrollingText();
