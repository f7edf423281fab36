#pragma once
// The desktop chain whose broker trades (ovsim's order desk, the account holding nothing), for the
// roads that stall a peer while the user orders: OV2 on a display of its own with its main
// window's GUI thread timed from outside (tests/e2e/GuiProbe.h) from the moment the book shows.
#include <optional>

#include "tests/e2e/DesktopChain.h"
#include "tests/e2e/GuiProbe.h"

namespace e2e {

class ProbedDesk : public DesktopChain {
protected:
    void PrepareBroker() override { OpenDesk(); }
    void TearDown() override
    {
        probe.reset();
        DesktopChain::TearDown();
    }

    // OV2 started and logged in, the book showing its asks (the main window's picture kept as
    // `name`), and `probe` timing the main window, its longest wait so far taken.
    void StartProbed(std::unique_ptr<Ov2>& ov2, const std::string& name)
    {
        ov2 = StartOnDisplay();
        WaitStarted(*ov2);
        ASSERT_TRUE(WaitUntil([&] { return BestAskInk(name) > 20; }, 40s)) << "the book shows no asks\n" << ov2->Log();
        probe.emplace(display, window);
        ASSERT_TRUE(probe->Ready());
        ASSERT_TRUE(WaitUntil([&] { return probe->Answered() >= 5; }, 20s)) << "the probe's corner is never painted";
        probe->TakeLongest();
    }

    std::optional<GuiProbe> probe;
};

}  // namespace e2e
