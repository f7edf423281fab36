// OVELive, the stand-in of the outside live-broadcast program: "OVELive 1 2 5 <member> <live>".
// It opens a window titled "OVELive" that other processes of this user find, takes the copy-data
// codes 2148 (the main frame moved) and 2151 (the balance list is shown), tells the user
// interface's main window that a broadcast started (2145, a UTF-16 packet with WW and HH) when it
// was started for one (<live> 1), and that it ended (2146) when it closes. With OVELIVE_LOG set it
// writes what it was given and what it received to that file, one line each, for the tests.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowNames.h"
#include "common/packet/Packet.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace {

void Note(const std::string& line)
{
    const char* path = std::getenv("OVELIVE_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void TellUi(ovp::Hwnd self, ovp::WPARAM code, const std::string& bytes)
{
    const ovp::Hwnd ui = ovp::FindPublishedWindow({}, ov::link::kUiMainTitle);
    if (ui)
        ovp::SendCopyData(ui, self, code, bytes, std::chrono::seconds(5));
}

class LiveWindow : public ovp::WidgetWindow {
public:
    LiveWindow() : WidgetWindow(ov::link::kLiveTitle, ov::link::kLiveTitle) { resize(300, 200); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<ovp::CopyDataMessage>([](ovp::WPARAM, const ovp::COPYDATASTRUCT& cd) -> ovp::LRESULT {
                if (cd.dwData == ov::link::kCopyLiveFrameMoved || cd.dwData == ov::link::kCopyLiveBalanceShown) {
                    Note("copydata " + std::to_string(cd.dwData));
                    return 1;
                }
                return 0;
            })
            .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
    }
    void closeEvent(QCloseEvent* e) override
    {
        TellUi(handle(), ov::link::kCopyLiveStopped, {});
        Note("stopped");
        WidgetWindow::closeEvent(e);
        QApplication::quit();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string line = "argv";
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    Note(line);
    if (argc < 6)
        return 2;
    QApplication app(argc, argv);
    LiveWindow window;
    window.show();
    window.Publish();
    // The tests (and a user interface that wants the program gone politely) close it this way.
    ovp::AllowMessageFromOtherProcesses(ovp::WM_CLOSE);
    if (std::string(argv[5]) == "1") {
        ov::Packet started(ov::kind::kPlain);
        started.AddTagInt64("WW", 300);
        started.AddTagInt64("HH", 200);
        const auto& text = started.GetText();
        // Noted before the report: while the report waits for its answer, this thread already
        // serves the copy-data the user interface sends in return, and notes it.
        Note("started");
        TellUi(window.handle(), ov::link::kCopyLiveStarted,
               std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
    }
    return QApplication::exec();
}
