// OVELive, the stand-in of the outside live-broadcast program: "OVELive 1 2 5 <member> <live>".
// It opens a window titled "OVELive" that other processes of this user find and that says in
// Korean what it is, with a button that closes it; it takes the copy-data
// codes 2148 (the main frame moved) and 2151 (the balance list is shown), tells the user
// interface's main window that a broadcast started (2145, a UTF-16 packet with WW and HH) when it
// was started for one (<live> 1), and that it ended (2146) when it closes. With OVELIVE_LOG set it
// writes what it was given and what it received to that file, one line each, for the tests.
#include <QApplication>

#include <string>

#include "common/link/CopyDataCodes.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"
#include "platform/ipc/CrossProcess.h"
#include "stand-ins/OVELive/LiveWindow.h"

using ovlive::LiveWindow;
using ovlive::Note;
using ovlive::TellUi;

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
    window.onClosed = [] { QApplication::quit(); };
    window.show();
    window.Publish();
    // The tests (and a user interface that wants the program gone politely) close it this way.
    ovp::AllowMessageFromOtherProcesses(ovp::WM_CLOSE);
    if (std::string(argv[5]) == "1") {
        ov::Packet started(ov::kind::kPlain);
        started.AddTagInt64(ov::tag::WW, LiveWindow::kWidth);
        started.AddTagInt64(ov::tag::HH, LiveWindow::kHeight);
        const auto& text = started.GetText();
        // Noted before the report: while the report waits for its answer, this thread already
        // serves the copy-data the user interface sends in return, and notes it.
        Note("started");
        TellUi(window.handle(), ov::link::kCopyLiveStarted,
               std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
    }
    return QApplication::exec();
}
