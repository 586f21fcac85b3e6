#pragma once

class TApplication;

// The screen-reader support (ATK, GLib, their bus bridge and D-Bus: sixteen libraries, a third
// of a start-up) lives in a module of its own, loaded only once an assistive technology is
// active: the accessibility service on the session bus says IsEnabled or ScreenReaderEnabled,
// now or later (or AT_SPI_BUS_ADDRESS names the accessibility bus, as toolkits take it). A
// thread of its own asks and listens, and then checks that the accessibility bus answers, so
// the loop never waits on either bus; the module is then loaded and started on the loop's
// thread, on that bus, and stays. A bus that does not answer is checked again later. Nothing is
// asked where there is no session bus or NO_AT_BRIDGE is 1, and nothing is said; one line on
// stderr when an assistive technology is active and the module is missing or refused, since a
// blind user would otherwise hear silence.
//
// Starts the watch, once. With waitMs, waits that long at most for the bus's answer and starts
// the module at once if one is active: a failed start's box may show before any window, and
// must be read too.
void WatchForScreenReader(TApplication& application, int waitMs = 0);
// Ends the watch and stops the module's bridge.
void StopScreenReaderSupport();
