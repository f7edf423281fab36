// ovsim's relay answers for the live broadcast: a consent request (8007) is answered with the
// member's consent (AGREE, DISAGREE, DISABLED, EVT_SEQ) once there is one to give (from the
// options, or the member agreed on the consent page, which the web server's /bc_consent.aspx
// records); without one nothing is answered. A broadcast (8004 START, CONFIRM 0) is pushed to the
// member's sessions a while after its login when asked, and its end (8004 STOP) a while later.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class RelayServer;
class WebServer;

struct LiveOptions {
    // The answer to 8007 ("Y" or "N" each), none: no answer until the member agrees.
    struct Consent {
        std::string agree = "N", disagree = "N", disabled = "N";
    };
    std::optional<Consent> consent{};
    int eventSeq = 1;
    int startAfterMs = -1;  // 8004 START this long after a member's login (-1: never)
    int stopAfterMs = -1;   // 8004 STOP this long after the START (-1: never)
};

class RelayLive {
public:
    RelayLive(RelayServer& relay, LiveOptions options);
    ~RelayLive();
    RelayLive(const RelayLive&) = delete;
    RelayLive& operator=(const RelayLive&) = delete;

    // The consent page's agreement is recorded at GET /bc_consent.aspx?mbrno=N&answer=Y|N.
    void Install(WebServer& web);
    // The member's answer from now on.
    void SetConsent(int member, LiveOptions::Consent consent);
    // The 8007 answer for the member; none while it has no consent to give.
    std::optional<std::string> ConsentAnswer(int member) const;
    // 8004 to the member's sessions; how many sessions it went to.
    int PushStart(int member, bool confirm);
    int PushStop(int member);

private:
    void Timeline(int member);

    RelayServer& relay_;
    const LiveOptions options_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<int, LiveOptions::Consent> consent_;
    std::map<int, std::thread> timelines_;  // one per member that logged on, while start is asked
    int loginHandler_ = 0, consentHandler_ = 0;
};
