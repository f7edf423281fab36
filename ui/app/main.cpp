// OV2, the user-interface program: "OV2 <relay host> <relay port> <member seq>", as the launcher
// starts it. A command line that cannot be used ends the program without a window.
#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

#include "platform/process/ProgramFolder.h"
#include "platform/shell/HtmlPanel.h"
#include "ui/app/COV2App.h"

// Chromium inside Qt WebEngine (the HTML dialogs) frees some objects through a base pointer of
// another size, which AddressSanitizer reports as a new/delete type mismatch in code that is not
// ours: in sanitized builds only that check is off. Other builds never call this.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // A program that shows the HTML dialogs' pages; the web engine itself is loaded when a page
    // first opens, and loads no OpenGL (it composes the pages in software).
    ovp::HtmlPanel::prepareApplication();
    QApplication qapp(argc, argv);
    ovp::HtmlPanel::applicationMade();
    // Numbers in packets and config.dat are written and read with '.', whatever the desktop says.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    ovui::COV2App app(ovp::ProgramFolder());
    return app.Run(args);
}
