#pragma once

// Where start-up time goes: with ONIRKA_STARTUP_TRACE set in the environment, each milestone is
// written once to stderr as "onirka: startup NAME ABS_US +MS cpu CPU_MS faults N peak KB": ABS_US
// on CLOCK_MONOTONIC (to line it up with an outside watcher), MS since the process started
// running its own code, the CPU time the process has used, which a busy machine disturbs far
// less, the page faults taken so far and the peak resident memory so far.
// Without the variable a milestone costs one branch.
void StartupMilestone(const char* name);
