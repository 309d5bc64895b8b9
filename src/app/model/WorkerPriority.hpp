#pragma once

namespace tessary::WorkerPriority {

// How far below the window's threads the model's workers run, in nice steps.
// The scheduler then gives the window a core first when both are ready to run,
// and the workers every cycle it leaves.
inline constexpr int backgroundSteps = 10;

// Lowers the calling thread to the background priority once (a second call on
// the same thread changes nothing); the threads it starts afterwards inherit
// it. Nice values are per thread on Linux, so the rest of the process keeps its
// own. Where the system refuses, the thread runs on as it was.
void lowerThisThread() noexcept;

// The calling thread's nice value.
[[nodiscard]] int niceOfThisThread() noexcept;

} // namespace tessary::WorkerPriority
