#pragma once

class TApplication;

// The screen-reader support (ATK, GLib, their bus bridge and D-Bus: sixteen libraries, a third
// of a start-up) lives in a module of its own, loaded only once a screen reader could use it:
// after the first frame, or before a failed start's box, and only where a session bus is there
// to reach the accessibility bus through. Says nothing when there is no bus; one line on stderr
// when the module is missing or broken, since a blind user would otherwise hear silence.
bool StartScreenReaderSupport(TApplication& application);
void StopScreenReaderSupport();
