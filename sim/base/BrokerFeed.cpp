/*
 * Packs records back to back, each led by a two-byte big-endian length that counts code, key and
 * data, not itself.
 */
#include "sim/base/BrokerFeed.h"

std::string BrokerFeed::Records(const std::vector<std::tuple<std::string, std::string, std::string>>& records)
{
    std::string out;
    for (const auto& [code, key, data] : records) {
        const std::size_t d = code.size() + key.size() + data.size();
        out.push_back(char(d >> 8));
        out.push_back(char(d & 0xFF));
        out += code + key + data;
    }
    return out;
}
