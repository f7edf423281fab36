/*
 * Answers consent requests (8007) and plays one timed broadcast per member. The constructor
 * registers handlers with the relay server; a member's first login starts a thread that waits on
 * wake_, pushes START and, if asked, STOP. lock_ guards the consents, the thread map and the stop
 * flag, while the options are constant and read without it. The destructor detaches the handlers
 * before it stops and joins the threads.
 */
#include "sim/relay/RelayLive.h"

#include <chrono>
#include <cstdlib>

#include "sim/relay/RelayServer.h"
#include "sim/web/WebServer.h"

RelayLive::RelayLive(RelayServer& relay, LiveOptions options) : relay_(relay), options_(std::move(options))
{
    consentHandler_ = relay_.AddKindHandler(8007, [this](int session, const std::string&) {
        if (auto answer = ConsentAnswer(relay_.MemberOf(session)))
            relay_.PushTo(session, *answer);
    });
    if (options_.startAfterMs < 0)
        return;
    // The server runs this after its own login answer, and not for a login it turned down, so
    // MemberOf already knows the member here.
    loginHandler_ = relay_.AddKindHandler(1, [this](int session, const std::string&) {
        const int member = relay_.MemberOf(session);
        if (member <= 0)
            return;
        std::lock_guard l(lock_);
        if (stopping_ || timelines_.count(member))
            return;  // one broadcast a member for the run
        timelines_.emplace(member, std::thread([this, member] { Timeline(member); }));
    });
}

RelayLive::~RelayLive()
{
    relay_.RemoveKindHandler(consentHandler_);
    if (loginHandler_)
        relay_.RemoveKindHandler(loginHandler_);
    // The threads are moved out so that the joins run without lock_: a waking timeline needs that
    // lock to see stopping_, and joining under it would deadlock.
    std::map<int, std::thread> timelines;
    {
        std::lock_guard l(lock_);
        stopping_ = true;
        timelines.swap(timelines_);
    }
    wake_.notify_all();
    for (auto& [member, t] : timelines)
        t.join();
}

void RelayLive::Timeline(int member)
{
    // True when the whole delay passed, false when the relay is stopping. The predicate also
    // catches a stop that was signalled before the wait began.
    auto waitFor = [this](int ms) {
        std::unique_lock l(lock_);
        return !wake_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stopping_; });
    };
    if (!waitFor(options_.startAfterMs))
        return;
    PushStart(member, false);
    // Counted from the START: with 2000 and 5000 the STOP goes out about 7 seconds after the
    // login.
    if (options_.stopAfterMs >= 0 && waitFor(options_.stopAfterMs))
        PushStop(member);
}

void RelayLive::Install(WebServer& web)
{
    web.AddRoute("/bc_consent.aspx", [this](const WebServer::Request& r) {
        const int member = std::atoi(r.Query("mbrno").c_str());
        const std::string answer = r.Query("answer");
        // atoi gives 0 for a missing or non-numeric number, so that is refused here too.
        if (member <= 0 || (answer != "Y" && answer != "N"))
            return WebServer::Reply{400, "bad request", "text/plain"};
        SetConsent(member, answer == "Y" ? LiveOptions::Consent{"Y", "N", "N"} : LiveOptions::Consent{"N", "Y", "N"});
        return WebServer::Reply{200, "OK", "text/plain"};
    });
}

void RelayLive::SetConsent(int member, LiveOptions::Consent consent)
{
    std::lock_guard l(lock_);
    consent_[member] = std::move(consent);
}

std::optional<std::string> RelayLive::ConsentAnswer(int member) const
{
    std::optional<LiveOptions::Consent> c;
    {
        std::lock_guard l(lock_);
        if (auto it = consent_.find(member); it != consent_.end())
            c = it->second;
    }
    // A consent recorded for the member wins over the one in the options.
    if (!c)
        c = options_.consent;
    if (!c)
        return std::nullopt;
    return "<PKT><GBN>8007</GBN><EVT_SEQ>" + std::to_string(options_.eventSeq) + "</EVT_SEQ><AGREE>" + c->agree +
           "</AGREE><DISAGREE>" + c->disagree + "</DISAGREE><DISABLED>" + c->disabled + "</DISABLED></PKT>";
}

int RelayLive::PushStart(int member, bool confirm)
{
    return relay_.Push(member, "<PKT><GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>" + std::to_string(options_.eventSeq) +
                                   "</EVT_SEQ><CONFIRM>" + (confirm ? "1" : "0") + "</CONFIRM></PKT>");
}

int RelayLive::PushStop(int member)
{
    return relay_.Push(member, "<PKT><GBN>8004</GBN><STAT>STOP</STAT><EVT_SEQ>" + std::to_string(options_.eventSeq) +
                                   "</EVT_SEQ></PKT>");
}
