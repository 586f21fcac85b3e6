#pragma once

// Where start-up time goes: with ONIRKA_STARTUP_TRACE set in the environment, each milestone is
// written once to stderr as "onirka: startup NAME ABS_US +MS cpu CPU_MS": ABS_US on
// CLOCK_MONOTONIC (to line it up with an outside watcher), MS since the process started running
// its own code, and the CPU time the process has used, which a busy machine disturbs far less.
// Without the variable a milestone costs one branch.
void StartupMilestone(const char* name);
