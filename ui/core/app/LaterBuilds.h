#pragma once
// Widgets the first frame does not show (hidden at that moment) are built after it: a window hands
// its build here and builds on its own first use too (the build runs once, whichever comes first).
// The builds waiting start a moment after the main view's first frame is on the screen (the start's
// own next steps, the relay's connection and the engine's attach, go first), one to a pass of the
// event loop, so input between them is served. GUI thread.
#include <functional>

class QObject;

namespace ovui {

class LaterBuilds {
public:
    // `build` runs after the first frame, unless `owner` went first. Once the first frame is on the
    // screen, a build handed in later runs in the next passes of the loop.
    static void Add(QObject* owner, std::function<void()> build);
    // The first frame is on the screen: the builds waiting start kStartDelayMs later.
    static void FirstFrameShown();
    static constexpr int kStartDelayMs = 200;
};

}  // namespace ovui
