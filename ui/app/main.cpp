// OV2, the user-interface program: "OV2 <relay host> <relay port> <member seq>", as the launcher
// starts it. A command line that cannot be used ends the program without a window.
#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

#include "platform/process/ProgramFolder.h"
#include "ui/app/COV2App.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    QApplication qapp(argc, argv);
    // Numbers in packets and config.dat are written and read with '.', whatever the desktop says.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    ovui::COV2App app(ovp::ProgramFolder());
    return app.Run(args);
}
