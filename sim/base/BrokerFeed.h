// The broker's real-time connection as a part that feeds it sees it (the market's trades among
// them): which feeds and keys the client registered, the records in the frame's form, and the
// frame that carries them. SimBrokerScript and SimBrokerServer are the ones; a part below the
// broker takes these and needs nothing else of it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class BrokerFeed {
public:
    // Key length of a feed code whose registrations carry several keys in a row (the feed file
    // sets the lengths of its own codes); call before clients connect.
    virtual void SetKeyLength(const std::string& code, int length) = 0;
    // Real-time registrations now in force, as (code, key).
    virtual std::set<std::pair<std::string, std::string>> Registered() const = 0;

    // Records of any code and key, for tests: [len][code][key][data] one after the other.
    static std::string Records(const std::vector<std::tuple<std::string, std::string, std::string>>& records);

protected:
    ~BrokerFeed() = default;
};

class BrokerFrames {
public:
    // A frame to the newest connection of the channel; compress/encrypt as flagged (0x20/0x10).
    virtual void SendFrame(int channel, std::uint8_t flags, std::uint8_t requestId, char type, std::string payload) = 0;

protected:
    ~BrokerFrames() = default;
};
