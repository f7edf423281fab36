/*
 * Holds the one set of session values and the two methods that derive several fields from one
 * input. ApplyMode turns a key and value into media, service and switch fields, and returns an
 * effect when the manager itself has to act. SetLocalAddress renders one address in three layouts.
 */
#include "brokerapi/base/SessionInfo.h"

#include <cstdio>

#include "platform/text/Codepage.h"

namespace vexa {

SessionInfo& Session()
{
    static SessionInfo s;
    return s;
}

SessionInfo::ModeEffect SessionInfo::ApplyMode(std::string_view key, std::string_view value)
{
    // Any other spelling, "true" included, counts as off.
    const bool on = value == "TRUE";
    // The caller's key arrives in CP949 while this literal is UTF-8, so it is converted once and
    // then compared byte for byte.
    static const std::string maruStock = ovp::Utf8ToCp949("_마루스톡_");
    if (key == "_ADMIN_MODE_") {
        adminMode = on ? 1 : 0;
    } else if (key == "_KELTON_") {
        if (on) {
            mediaCode = "20";
            mediaLetter = 't';
            quoteOnlyPartner = 1;
        } else {
            quoteOnlyPartner = 0;
            mediaCode = "41";
            mediaLetter = 's';
        }
    } else if (key == "_ORVANE_") {
        mediaCode = "41";
        mediaLetter = on ? 'B' : 's';
    } else if (key == maruStock) {
        if (on) {
            mediaCode = "42";
            mediaLetter = 'i';
            rateLimitSwitch = 0;
        } else {
            mediaCode = "41";
            mediaLetter = 's';
        }
    } else if (key == "_ServiceMode_") {
        static const std::pair<std::string_view, char> kModes[] = {
            {"vexaACE", 'a'}, {"vexaDataCenter", 's'}, {"Tracedesk", 'v'}, {"Chart", 'c'}, {"DDE", 'd'}, {"RTD", 'r'},
        };
        // An unlisted name leaves the letter as it was.
        for (const auto& [name, letter] : kModes)
            if (value == name)
                serviceLetter = letter;
    } else if (key == "_MEDIA_") {
        // "t20" gives letter 't' and code "20"; further characters are ignored and shorter values
        // change nothing.
        if (value.size() >= 3) {
            mediaLetter = value[0];
            mediaCode.assign(value.substr(1, 2));
        }
    } else if (key == "_ChartLib_") {
        return ModeEffect::ShowChartManager;
    } else if (key == "_FREECAP_") {
        freeCapture = on ? 1 : 0;
    }
    return ModeEffect::None;
}

void SessionInfo::SetLocalAddress(unsigned a, unsigned b, unsigned c, unsigned d)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a, b, c, d);
    localAddress = buf;
    std::snprintf(buf, sizeof buf, "%03u.%03u.%03u.%03u", a, b, c, d);
    localAddressPadded = buf;
    std::snprintf(buf, sizeof buf, "%03u%03u%03u%03u", a, b, c, d);
    localAddressDigits = buf;
}

}  // namespace vexa
