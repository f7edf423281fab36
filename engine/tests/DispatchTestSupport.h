// Shared by the dispatcher tests: a broker double that records requests and releases, a frame
// double that records what goes to the user interface and the relay server, and reply blocks
// written field by field at the offsets the broker uses.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PriceHelpers.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/tests/FakeBroker.h"

namespace ove::test {

// Nothing is acted on: each override stores or counts its call for the test to check afterwards.
// Config() hands out the member itself, so a test can set it up beforehand and also see what the
// dispatcher wrote into it.
class FakeHost final : public EngineHost {
public:
    std::vector<ov::EnginePacket> toUi, toRelay, ruleEvents;
    std::vector<std::vector<std::string>> heldCodes;
    std::vector<std::string> boxes;
    ov::EnginePacket config{ov::kind::kPlain};
    int saves = 0, closingStarts = 0, logonLoaded = 0, confirmed = 0;
    bool saveAccountPassword = false;

    ovp::Hwnd FrameWindow() override { return {}; }
    // Keeps a copy, because the packet itself is freed when this call returns; p must not be null.
    void PostToUi(std::unique_ptr<ov::EnginePacket> p) override { toUi.push_back(*p); }
    void SendToRelay(const ov::EnginePacket& p) override { toRelay.push_back(p); }
    void SendHeldCodes(std::vector<std::string> codes) override { heldCodes.push_back(std::move(codes)); }
    void PostRuleEvent(std::unique_ptr<ov::EnginePacket> p) override { ruleEvents.push_back(*p); }
    ov::EnginePacket& Config() override { return config; }
    void SaveConfig() override { ++saves; }
    void LoadConfig() override {}
    void StartClosingTimer() override { ++closingStarts; }
    void OnLogonLoaded() override { ++logonLoaded; }
    void OnAccountConfirmed(bool) override { ++confirmed; }
    bool SaveAccountPasswordTicked() override { return saveAccountPassword; }
    void PostMessageBox(std::string text, std::string caption, unsigned, bool, bool) override
    {
        // Caption and text are joined with "|" so one string comparison covers both; the flags are
        // dropped.
        boxes.push_back(caption + "|" + text);
    }
};

// A reply block of `size` blanks with fields written at their offsets.
class Reply {
public:
    explicit Reply(std::size_t size) : data_(size, ' ') {}
    Reply& Put(std::size_t at, std::string_view text)
    {
        // Writing past the end grows the block with blanks: Put(10, "ABC") on 8 bytes gives 13,
        // with bytes 8 and 9 blank. The replace then swaps equal lengths, so later fields never
        // shift.
        if (at + text.size() > data_.size())
            data_.resize(at + text.size(), ' ');
        data_.replace(at, text.size(), text);
        return *this;
    }
    // Right-aligned and zero-padded, as the broker writes numbers.
    Reply& Num(std::size_t at, std::size_t width, long long v)
    {
        // Num(4, 6, 123) writes "000123" at offsets 4 to 9. v must be non-negative and fit the
        // width, since the unsigned subtraction would wrap for a longer number.
        std::string s = std::to_string(v);
        return Put(at, std::string(width - s.size(), '0') + s);
    }
    std::string& Data() { return data_; }

private:
    std::string data_;
};

struct Rig {
    FakeHost host;
    FakeBroker broker;
    CStrategyManager manager{std::time_t(1765584000)};  // 2025-12-13, local noon-ish
    PendingQueryList pending;
    std::int64_t now = 0;
    // Declared after the objects it refers to, so they are built before it and outlive it. The
    // clock lambda holds this, so a test moves time by setting now, and a Rig must stay where it
    // was built.
    PacketDispatcher d{host, broker, manager, pending, [this] { return now; }};

    Rig()
    {
        d.account = BrokerAccount{"demo0001", "55501012345", "0000"};
        manager.SetDecoder([](const std::string& s) { return s; });
        manager.StoreSignals(
            "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN></PKT>\n"
            "<PKT><SHCODE>035720</SHCODE><HNAME>카카오</HNAME><MARKET>2</MARKET></PKT>\n");
    }
    void Dispatch(const std::string& text) { d.DispatchPacket(std::make_unique<ov::EnginePacket>(text)); }
    // The data reply of the last request (or of `id`).
    void Answer(const std::string& tr, std::string data, int id = -1)
    {
        vexa::TrReplyBlock r{};
        // Any id from 0 up is taken as given; the default -1 needs at least one recorded request.
        r.requestId = id >= 0 ? id : broker.requests.back().id;
        tr.copy(r.trCode, sizeof r.trCode - 1);  // the block is zeroed: the code stays terminated
        r.dataLength = static_cast<int>(data.size());
        r.data = data.data();
        // The block and its data are locals of this call, so the pointer is good only until
        // OnBrokerData returns.
        d.OnBrokerData(vexa::HNX_REPLY_DATA, reinterpret_cast<std::intptr_t>(&r));
    }
    void Message(int id, const char* code, const std::string& cp949Text, bool systemError = false)
    {
        auto* m = new vexa::TrMessageBlock{};
        m->requestId = id;
        m->systemError = systemError ? 1 : 0;
        std::string_view(code).copy(m->code, sizeof m->code - 1);
        text_.push_back(cp949Text);
        m->text = text_.back().data();
        m->textLength = static_cast<int>(cp949Text.size());
        // Unlike the block in Answer, this one and its text live as long as the Rig, so they stay
        // readable after the call.
        owned_.emplace_back(m);
        d.OnBrokerData(systemError ? vexa::HNX_REPLY_SYSERROR : vexa::HNX_REPLY_MESSAGE,
                       reinterpret_cast<std::intptr_t>(m));
    }
    // Here the second argument is the request id itself, not a pointer to a block.
    void Release(int id) { d.OnBrokerData(vexa::HNX_REPLY_RELEASE, id); }
    void ReleaseAll()
    {
        while (!d.ReleaseQueue().empty())
            d.ReleaseOne();
    }
    // Needs at least one packet posted; the reference is good until the next one is added.
    const ov::EnginePacket& LastUi() { return host.toUi.back(); }

private:
    // A deque, because push_back leaves existing strings in place; a vector could move them and
    // break the text pointers of earlier blocks.
    std::deque<std::string> text_;
    std::vector<std::unique_ptr<vexa::TrMessageBlock>> owned_;
};

inline std::string K(std::string_view utf8)
{
    return AnsiText(utf8);
}

}  // namespace ove::test
