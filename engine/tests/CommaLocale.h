#pragma once
// A numeric locale whose decimal point is ',' (de_DE), as a desktop may hand it to the engine: the
// Qt application object takes the user's locale at start-up. When the system has no such locale
// installed it is compiled into a scratch folder with localedef; when neither works the test that
// asked for it is skipped. The numeric locale goes back to "C" when the object ends.
#include <clocale>
#include <cstdlib>
#include <string>

#include "engine/tests/SimTestSupport.h"

namespace ove::test {

class CommaLocale {
public:
    CommaLocale()
    {
        if (Use())
            return;
        const auto dir = FreshFolder("comma-locale");
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        (void)std::system(cmd.c_str());
        ::setenv("LOCPATH", dir.c_str(), 1);
        Use();
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active_; }

private:
    bool Use()
    {
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
        return active_;
    }
    bool active_ = false;
};

}  // namespace ove::test
