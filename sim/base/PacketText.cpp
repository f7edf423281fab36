#include "sim/base/PacketText.h"

#include <cstdlib>
#include <ctime>

namespace simpacket {

std::optional<std::string> Tag(const std::string& text, const std::string& tag)
{
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const auto a = text.find(open);
    if (a == std::string::npos)
        return std::nullopt;
    const auto b = text.find(close, a + open.size());
    if (b == std::string::npos)
        return std::nullopt;
    return text.substr(a + open.size(), b - a - open.size());
}

int Kind(const std::string& text)
{
    const auto gbn = Tag(text, "GBN");
    return gbn ? std::atoi(gbn->c_str()) : 0;
}

std::string Element(const std::string& tag, const std::string& value)
{
    return "<" + tag + ">" + value + "</" + tag + ">";
}

std::tm KoreaTimeAt(std::time_t t)
{
    const std::time_t korea = t + 9 * 3600;
    std::tm tm{};
    gmtime_r(&korea, &tm);
    return tm;
}

std::tm KoreaNow()
{
    return KoreaTimeAt(std::time(nullptr));
}

std::string Now()
{
    const std::tm tm = KoreaNow();
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

}  // namespace simpacket
