#pragma once

class TAccessibleHost;
typedef struct _AtkObject AtkObject;

// Puts the application's main window and its controls on the desktop's accessibility bus
// (AT-SPI, through ATK and its standard bridge), so that a screen reader can read them. Does
// nothing, and says nothing, when no accessibility bus can be reached. Call once the main
// window shows; the bridge then runs on the application's own message loop.
bool StartAccessibilityBridge(TAccessibleHost& host);
void StopAccessibilityBridge();
// The same objects without any bus, for tests and fuzzing that call them as a screen reader
// would; StopAccessibilityBridge takes them away. Returns the application's object.
AtkObject* StartAccessibleObjects(TAccessibleHost& host);
