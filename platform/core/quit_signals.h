#pragma once

// Signals that would end the program on the spot (a hang-up, Ctrl+C, Ctrl+\, the session's end,
// kill's default) become a request to quit, read by the message loop once loading is over, so
// the temporary files are always gone before the program ends. A signal the program was started
// with ignored (nohup) stays ignored.
void InstallQuitSignals();

// A descriptor that becomes readable once such a signal has arrived; -1 before InstallQuitSignals.
int QuitSignalDescriptor();

// Whether a signal arrived since the last call; reading it empties the descriptor.
[[nodiscard]] bool TakeQuitSignal();

// The signals this covers, for tests.
const int* QuitSignalsBegin();
const int* QuitSignalsEnd();
