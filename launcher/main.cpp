// OV2Run, the launcher: "OV2Run [manifest address]". It brings the program folder up to date from
// the signed update manifest and starts the user-interface program that the manifest names.
#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "launcher/COV2RunApp.h"
#include "launcher/LauncherTexts.h"
#include "platform/html/HtmlView.h"
#include "platform/process/ProgramFolder.h"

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
    std::setlocale(LC_NUMERIC, "C");
    // The launcher writes and starts programs from the network: never with the powers of root.
    // Machines where only root exists (containers, CI) say so with OV2RUN_ALLOW_ROOT=1.
    if (::geteuid() == 0 && qEnvironmentVariable("OV2RUN_ALLOW_ROOT") != QLatin1String("1")) {
        const QString text = QString::fromStdU16String(std::u16string(ov2run::text::kRunAsRoot));
        std::fprintf(stderr, "OV2Run: %s\n", text.toUtf8().constData());
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::critical(nullptr, QStringLiteral("OV2Run"), text);
        return 2;
    }
    ov2run::COV2RunApp app(ovp::ProgramFolder(), std::move(args));
    return app.Run();
}
