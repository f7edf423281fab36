/*
 * Serves the training frame from the program: stocks from the hub, relay requests through the main
 * view, and the strategy from the program's settings. Saving goes through memory first, then the
 * file, then the engine.
 */
#include "ui/app/AppTrainingHost.h"

#include "common/packet/PacketTags.h"
#include "ui/app/AppPlayer.h"
#include "ui/core/link/CEngineLink.h"

#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"

namespace ovui {

void AppTrainingHost::SendToRelay(const ov::Packet& packet)
{
    // Through the view, whose relay sink tests may replace.
    if (CMainFrame* frame = app_.MainFrame())
        frame->View().SendToRelay(packet);
}

ov::picker::StockList AppTrainingHost::SortedStocks() const
{
    return app_.HubData().StocksByName();
}

ov::picker::StockList AppTrainingHost::RecentStocks() const
{
    return app_.HubData().Recent();
}

ov::Packet AppTrainingHost::Settings() const
{
    // The return is by value, so the frame gets a copy; its edits reach the program only through
    // SaveTrainingSettings.
    return app_.Settings();
}

bool AppTrainingHost::SaveTrainingSettings(const ov::Packet& values)
{
    // This is a reference to the program's own settings. Just the listed training keys are copied
    // into it, so other tags in the given packet are ignored.
    ov::Packet& settings = app_.Settings();
    for (std::string_view key : {ov::tag::TR_LIMIT, ov::tag::TR_MULTI, ov::tag::TR_SCNT, ov::tag::TR_SSEC,
                                 ov::tag::TR_CUT, ov::tag::TR_SEED, ov::tag::TR_RECURSIVE})
        settings.CopyTag(key, &values);
    // The target keys are the TR_TARGET tag with a number from 1 to 20 appended, so the range has
    // to match the targets the training window writes.
    for (int k = 1; k <= 20; ++k)
        settings.CopyTag(ov::tag::TR_TARGET + std::to_string(k), &values);
    // The engine reads the file again only when it holds what was saved.
    if (!app_.SaveConfig())
        return false;
    // The LOAD command carries no values; the engine takes them from the file, which is why the
    // save comes first. True means saved and the request handed to the link, not that the engine
    // has reloaded.
    ov::Packet load(ov::kind::kSettings);
    load.AddTag(ov::tag::CMD, u"LOAD");
    app_.Link().SendPacket(load);
    return true;
}

QString AppTrainingHost::TrainingServer() const
{
    return WebServerOrigin(app_, "TrainingUrl");
}

std::u16string AppTrainingHost::DecodeData(std::u16string_view encoded) const
{
    return app_.DecodeData(std::u16string(encoded));
}

void AppTrainingHost::Trace(const std::string& line) const
{
    app_.Trace(line);
}

}  // namespace ovui
