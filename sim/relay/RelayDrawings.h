// The members' chart drawings at the simulated relay server. An 8102 from a logged-on session
// stores the drawings it carries (CAN, VOL, OV and the MA5..MA120 switches) for the session's
// member and the stock named by SHCODE; a 3011 with MBRDATA 1 also gets the member's drawings of
// its STKCD back as an 8102 with the request's CHART_ID (an empty set when nothing is stored). The
// member comes from the session's logon, never from a packet field. With a folder, each set is a
// file <folder>/drawings/<member>/<code>.txt, so the drawings outlive a restart. A switch sends
// the 8102 before the chart answer, after it (the default) or only after the session's next stock
// change (3003), each request's answer in the order asked. Requests arrive on the relay's session
// threads.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class RelayServer;

class RelayDrawings {
public:
    enum class Order { AfterChart, BeforeChart, AfterNextStock };
    static constexpr const char* kTags[] = {"CAN", "VOL", "OV", "MA5", "MA10", "MA20", "MA60", "MA120"};

    // Answers from construction to destruction; `folder` empty keeps the drawings in memory only.
    RelayDrawings(RelayServer& relay, std::filesystem::path folder);
    ~RelayDrawings();
    RelayDrawings(const RelayDrawings&) = delete;
    RelayDrawings& operator=(const RelayDrawings&) = delete;

    void SetOrder(Order order);
    // The stored tags of a member's stock as packet text ("<CAN>..</CAN>..."); none when nothing is.
    std::optional<std::string> Stored(int member, const std::string& code) const;
    // A stock code the store takes: six letters or digits (it names a file).
    static bool ValidCode(const std::string& code);

private:
    void Save(int session, const std::string& text);
    void OnChartRequest(int session, const std::string& text, bool beforeChart);
    void OnStockChange(int session);
    std::string Answer(int member, const std::string& request) const;
    std::filesystem::path FileOf(int member, const std::string& code) const;

    RelayServer& relay_;
    const std::filesystem::path folder_;
    mutable std::mutex lock_;
    Order order_ = Order::AfterChart;
    std::map<std::pair<int, std::string>, std::string> sets_;  // (member, code) -> tags text
    std::map<int, std::vector<std::string>> held_;             // session -> 8102s held for its next 3003
    int handlers_[4] = {};
};
