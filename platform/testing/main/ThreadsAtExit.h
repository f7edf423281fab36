#pragma once

namespace ovp::test {
// Qt ends threads of its own when the application ends and when the program exits (the thread
// pool's, which the raster painter uses, and D-Bus's). Its wait for such a thread returns before
// the thread has left: the thread's last steps free its Qt data, and the leak check, which runs
// after every other exit handler, reported that data as leaked when it ran in between (a run in a
// few hundred under load). Registered at the start of main(), before Qt makes anything, this
// handler runs after Qt's own and waits, at most two seconds, until those threads are gone.
void WaitAtExitForQtsThreadsToLeave();
}  // namespace ovp::test
