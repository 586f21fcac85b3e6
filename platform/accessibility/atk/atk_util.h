#pragma once

#include <atk/atk.h>

#include <functional>

// ATK's utility class, as this toolkit answers it: the root of the accessible tree, the
// toolkit's name and version, the bridge's hooks on our objects' signals, and the key snoopers
// through which a screen reader hears keys before the window does.
//
// Install once before the bus bridge starts; its answers then hold for the process.
void InstallAtkUtil();
// The application's object, or null while no bridge runs.
void SetAtkUtilRoot(AtkObject* root);
// Whether any snooper listens: without one a key need not be made into ATK's form.
bool AtkKeySnooping();
// Passes the key to every snooper; true where one of them kept it from the window.
bool SnoopAtkKey(AtkKeyEventStruct& event);
// Called each time the bus bridge hooks our signals where it had none: it does so only once it
// knows of a screen reader that listens, some turns of the loop after it started, and what was
// signalled before went nowhere.
void OnAtkSignalsHooked(std::function<void()> hooked);
