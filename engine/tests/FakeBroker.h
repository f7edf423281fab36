// A broker library double for tests and benchmarks: records requests, releases and feed
// registrations, and fails requests on demand.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/broker/BrokerApi.h"

namespace ove::test {

// Stands in for the broker interface and does no input or output: calls are copied into public
// vectors, and answers come from public fields a test sets beforehand. Request keeps its strings
// as owned copies in SentRequest, so they stay readable after the caller's views are gone. Nothing
// here locks, so calls and reads must not overlap across threads.
struct SentRequest {
    std::string tr;
    std::string block;
    int id;
};

class FakeBroker final : public BrokerApi {
public:
    std::vector<SentRequest> requests;
    std::vector<int> released;
    std::vector<vexa::TrMessageBlock*> messagesReleased;
    std::vector<std::pair<std::string, std::string>> advised;
    std::vector<std::pair<std::string, std::string>> unadvised;
    int nextId = 0;
    // Stays in force until the test sets it back; zero or a positive value leaves requests
    // working.
    int failWith = 0;  // a negative result for the next requests
    std::string media = "HT";
    bool connected = true;
    std::vector<std::string> calls;  // "Close", "Logout" in the order made

    int Request(ovp::Hwnd, std::string_view tr, std::string_view block) override
    {
        // A refused request returns before the recording, so it leaves no entry in `requests` and
        // uses up no id.
        if (failWith < 0)
            return failWith;
        // Ids run from 0 to 255 and then start again, while nextId itself keeps counting: request
        // 257 gets 256 % 256 = 0, the id of the first.
        const int id = nextId++ % 256;
        requests.push_back({std::string(tr), std::string(block), id});
        return id;
    }
    bool ReleaseRequestData(int id) override
    {
        released.push_back(id);
        return true;
    }
    bool ReleaseMessageData(vexa::TrMessageBlock* m) override
    {
        messagesReleased.push_back(m);
        return true;
    }
    std::string GetCommMedia() override { return media; }
    void AdviseRealData(ovp::Hwnd, std::string_view feed, std::string_view keys) override
    {
        advised.emplace_back(std::string(feed), std::string(keys));
    }
    void UnadviseRealData(ovp::Hwnd, std::string_view feed, std::string_view keys) override
    {
        unadvised.emplace_back(std::string(feed), std::string(keys));
    }
    bool Connect(ovp::Hwnd, const std::string&) override { return true; }
    bool Login(ovp::Hwnd, const std::string&, const std::string&, const std::string&) override { return true; }
    bool IsConnected() override { return connected; }
    void Logout(ovp::Hwnd) override { calls.push_back("Logout"); }
    void Close() override { calls.push_back("Close"); }
    int GetAccountListCount() override { return 0; }
    std::string GetAccount(int) override { return {}; }
};

}  // namespace ove::test
