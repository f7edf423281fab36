// OVE1, the trading engine: "OVE1 <relay host> <relay port> <member seq> [restart]", with the
// user interface's per-run token in the environment variable OVE1_UI_TOKEN.
// A command line that cannot be used ends the program without a message.
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/config/PlatformConfigSecrets.h"
#include "engine/EngineLog.h"
#include "engine/app/COVE1App.h"
#include "engine/app/EngineArgs.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/process/ProgramFolder.h"

int main(int argc, char** argv)
{
    std::vector<std::string> tokens(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto args = ove::ParseEngineArgs(tokens, std::getenv("OVE1_UI_TOKEN"));
    if (!args)
        return 2;
    if (args->tokenOnCommandLine)
        ove::kLog.warn("a token on the command line is readable by every local user and is not used; "
                       "pass it in OVE1_UI_TOKEN");
    // The token is not handed on to programs this engine might start.
    ::unsetenv("OVE1_UI_TOKEN");
    QApplication qapp(argc, argv);
    ovp::HintTextFully();
    ovp::RegisterLatinInKoreanFonts();
    // Qt took the desktop's locale; numbers in packets, record lines and config.dat are written
    // and read with '.', so the C library's number conversions keep the "C" rules.
    std::setlocale(LC_NUMERIC, "C");
    ov::PlatformConfigSecrets secrets(args->memberSeq);
    ove::COVE1App app(*args, ovp::ProgramFolder(), &secrets);
    return app.Run();
}
