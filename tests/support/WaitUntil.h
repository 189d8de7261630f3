#pragma once
// Waiting in tests on the window thread: the event loop runs, so the program's timers, the
// line and the process watchers get their turns while the test waits.
#include <functional>

namespace corvane::test {

// Runs the event loop until done() holds or timeoutMs has passed; tells which.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the event loop for ms, for checks that something does NOT happen in that time.
void runEventLoopFor(int ms);

} // namespace corvane::test
