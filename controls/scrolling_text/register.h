#pragma once

class TDesignRegistry;

// Lets a form design name the class "TScrollingText" and its own properties (Text, Speed,
// BackgroundColor, EdgeFadeWidth, Layout, TextDirection, PixelJump). The program calls it once at
// start-up, before the first form is made; a second call changes nothing.
void RegisterScrollingText(TDesignRegistry& r);
