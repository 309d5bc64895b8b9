#pragma once

namespace tessary::ThreadPriority {

// How much nicer than the window's thread background work runs.
inline constexpr int backgroundNiceness = 10;

// Makes the calling thread yield to the window's thread: its niceness becomes
// the first thread's plus backgroundNiceness (Linux schedules each thread by its
// own), so that on a machine with few cores reading, decoding and building
// previews never hold a key press or a repaint, and still take every cycle the
// window leaves. Threads it starts afterwards inherit the niceness; calling it
// again changes nothing. Quietly does nothing where the system refuses.
void becomeBackground() noexcept;

// The calling thread's niceness (for tests).
[[nodiscard]] int niceness() noexcept;

} // namespace tessary::ThreadPriority
