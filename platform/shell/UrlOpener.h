#pragma once
// Opens a web address in the user's browser or mail program, where the system shell-opens a URL.
// Only http, https and mailto addresses are opened: an address from a page, a packet or a setting
// must not start a program or open a local file. Callers go through CurrentUrlOpener(); tests
// install a RecordingUrlOpener. GUI thread.
#include <QString>

namespace ovp {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address is refused or nothing could open it.
    virtual bool openUrl(const QString& url) = 0;

    // Whether an address is one that may be opened (an absolute http, https or mailto URL).
    static bool isOpenable(const QString& url);
};

// The opener in force: a DesktopUrlOpener unless a test installed another.
UrlOpener& CurrentUrlOpener();
// Installs an opener for the whole process (tests only); nullptr restores the real one.
void SetUrlOpenerForTesting(UrlOpener* opener);

}  // namespace ovp
