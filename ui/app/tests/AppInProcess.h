#pragma once
// One OV2 application object in the test's process (offscreen), started as OV2 starts with a
// relay address where nobody answers, in a folder of its own beside the test programs with the
// decoder library linked in; the program's questions are answered "no" from the answer list.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "common/packet/Packet.h"
#include "platform/text/Codepage.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui::test {

// The folder `name` under the build tree for this process, emptied, with the decoder library.
inline std::filesystem::path AppFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path bin = std::getenv("OV_BIN_DIR");
    const fs::path folder = bin / ".." / name / std::to_string(::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(bin / "libOVCommDEC.so", folder / "libOVCommDEC.so");
    return folder;
}

// The application started in `folder`, null when the start failed. `doubles` (may be empty) puts
// the test's windows in the view's slots before its worker starts.
inline COV2App* StartApp(const std::filesystem::path& folder, std::function<void(CChildView&)> doubles = {})
{
    ::setenv("OV2_TEST_ANSWERS", "", 1);
    auto* app = new COV2App(folder);
    app->installPaneDoubles = std::move(doubles);
    if (!app->InitInstance({"127.0.0.1", "1", "1234"})) {
        delete app;
        return nullptr;
    }
    return app;
}

// The stock master as the relay server sends it (3002, encoded): one "<PKT>...</PKT>" a line.
inline void LoadMaster(COV2App& app, const std::string& lines)
{
    ov::Packet list(3002);
    list.AddTag("DATA", ovp::Utf8ToUtf16(ovdec::Encode(lines)));
    app.Hub().ProcessPacket(list);
}

}  // namespace ovui::test
