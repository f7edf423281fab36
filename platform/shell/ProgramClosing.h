#pragma once
// The program's end as the dialog service and worker threads see it. Once the user's close has been
// accepted (BeginClosing), a message box a worker thread asks is answered at once with its refusal
// and the boxes workers are already waiting for are answered so too: the GUI thread no longer
// serves them, and a worker that waited would keep the process (and its single-instance lock)
// alive for ever. Workers pause through PauseUnlessClosing, so their long waits end with it.
//
// Any thread. One state per process.
#include <chrono>
#include <functional>

#include "platform/shell/MessageBoxCodes.h"

namespace ovp {

void BeginClosing();
bool Closing();
// A new program start in the same process (tests that make the application again).
void ResetClosingForTesting();

// Sleeps for d unless closing begins first (at once when it has); false when closing cut it short.
bool PauseUnlessClosing(std::chrono::milliseconds d);

// What a box of this style answers when nobody may answer it: No, else Cancel, else Abort, else
// its only button.
int MessageBoxRefusal(UINT type);

// Asks on the GUI thread from a worker: show() runs there (it shows the box and returns the
// answer) while the caller waits. Answered with the refusal at once when closing has begun or
// begins while it waits; show() then does not run if it had not started. 0 without a GUI thread.
int AskOnGuiThread(const std::function<int()>& show, UINT type);

}  // namespace ovp
