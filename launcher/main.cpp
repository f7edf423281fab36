// OV2Run, the launcher: "OV2Run [manifest address]". It brings the program folder up to date from
// the signed update manifest and starts the user-interface program that the manifest names.
#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/COV2RunApp.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/html/HtmlView.h"
#include "platform/process/ProgramFolder.h"
#include "platform/shell/HtmlPanel.h"

// Chromium inside Qt WebEngine (the browser panel) frees some objects through a base pointer of
// another size, which AddressSanitizer reports as a new/delete type mismatch in code that is not
// ours: in sanitized builds only that check is off.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ovp::HtmlView::prepareApplication();
    QApplication qapp(argc, argv);
    ovp::HtmlPanel::applicationMade();
    ovp::HintTextFully();
    ovp::RegisterLatinInKoreanFonts();
    std::setlocale(LC_NUMERIC, "C");
    ov2run::COV2RunApp app(ovp::ProgramFolder(), std::move(args));
    return app.Run();
}
