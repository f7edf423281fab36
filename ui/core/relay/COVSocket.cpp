#include "ui/core/relay/COVSocket.h"

#include "common/packet/PacketWorker.h"
#include "platform/os/ShortSlices.h"
#include "ui/core/app/FrameFeed.h"
#include "ui/core/app/FrameTimer.h"

#include <condition_variable>
#include <deque>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace ovui {

// The thread the connection lives on. Its loop waits for the socket, for work handed to it or for
// the time of a hand-over that waits, lets the transport read and cut what came, and hands on what
// it holds once the next hand-over is due. Work handed to it (sends, the keep-alive tick, a
// connect) ends the wait at once. The work travels under the thread's own lock, so every hand-over
// between the threads is one a race checker sees.
class COVSocket::Reader final : public QThread {
public:
    using Work = std::function<void(ov::RelayTransport&)>;

    Reader(COVSocket& owner, std::size_t receiveLimit) : owner_(owner), receiveLimit_(receiveLimit)
    {
        setObjectName(QStringLiteral("relay reader"));  // the thread's name in profiles
        inbox_.moveToThread(this);
        start();
    }

    ~Reader() override
    {
        {
            std::lock_guard l(lock_);
            stopping_ = true;
        }
        Wake();
        wait();
        // The thread's last step, under the lock: what it did happened before what follows here.
        std::unique_lock l(lock_);
        ran_.wait(l, [this] { return finished_; });
    }

    // Runs `work` with the transport on the reader thread, after everything handed over before.
    void Post(Work work)
    {
        bool first = false;
        {
            std::lock_guard l(lock_);
            first = work_.empty();
            work_.push_back(std::move(work));
        }
        if (first)
            Wake();
    }

    // The same, and waits until it ran. Never from the reader thread, which never waits for
    // the caller's.
    void Call(const Work& work)
    {
        bool done = false;
        Post([&](ov::RelayTransport& t) {
            work(t);
            std::lock_guard l(lock_);
            done = true;
            ran_.notify_all();
        });
        std::unique_lock l(lock_);
        ran_.wait(l, [&] { return done || finished_; });
    }

protected:
    void run() override
    {
        // The reader hands the frame's feed on just before the frame's end: it must not wait out a
        // busy thread's slice to do so.
        ovp::AskShortSlices();
        ov::RelayTransport transport("OV2",
                                     ov::RelayTransport::Events{
                                         .connected =
                                             [this] {
                                                 owner_.connected_ = true;
                                                 owner_.OnConnectedHere();
                                             },
                                         .frame = [this](std::string_view utf8) { owner_.OnFrame(utf8); },
                                         .connectFailed = [this] { owner_.connected_ = false; },
                                         .lost = [this](ov::RelayTransport::Lost) { owner_.connected_ = false; },
                                     },
                                     receiveLimit_);
        // Wakes the loop for a hand-over that waits; the loop itself hands on.
        FrameTimer timer([] {}, nullptr);
        QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
        // Until then what is cut waits for the next hand-over; from then on (the first read
        // after a quiet spell) it is handed on at once.
        std::chrono::steady_clock::time_point holdUntil{};
        std::chrono::steady_clock::time_point timerSet{};  // the hand-over the timer is set for
        while (RunWork(transport)) {
            events->processEvents(QEventLoop::WaitForMoreEvents);
            // The transport retires a replaced socket with deleteLater; no event loop runs here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!owner_.Holds())
                continue;
            const auto now = std::chrono::steady_clock::now();
            if (now < holdUntil) {
                // Once a hand-over, not at every read that waits for it.
                if (timerSet != holdUntil) {
                    timer.Start(timerSet = holdUntil);
                    feed::Held(holdUntil);
                }
                continue;
            }
            feed::HandedOn();
            owner_.HandOver();
            holdUntil = NextHandOver(now, feed::RecentlyLate(now));
        }
        transport.Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::lock_guard l(lock_);
        finished_ = true;
        ran_.notify_all();
    }

private:
    // Ends the wait for the socket by an event posted to the thread (an empty one: the work
    // travels under the lock).
    void Wake() { QCoreApplication::postEvent(&inbox_, new QEvent(QEvent::User)); }

    // Runs the work handed over so far; false when the thread is to end.
    bool RunWork(ov::RelayTransport& transport)
    {
        for (;;) {
            std::deque<Work> batch;
            {
                std::lock_guard l(lock_);
                if (stopping_)
                    return false;
                if (work_.empty())
                    return true;
                batch.swap(work_);
            }
            for (Work& w : batch)
                w(transport);
        }
    }

    COVSocket& owner_;
    const std::size_t receiveLimit_;
    QObject inbox_;  // lives on the reader thread: an event posted to it ends the wait

    std::mutex lock_;
    std::condition_variable ran_;
    std::deque<Work> work_;  // under lock_
    bool stopping_ = false;  // under lock_
    bool finished_ = false;  // under lock_
};

std::chrono::steady_clock::time_point COVSocket::NextHandOver(std::chrono::steady_clock::time_point now, bool inParts)
{
    // The frame whose last hand-over is the first after `now`, and the first of its hand-overs
    // after `now`.
    const auto last = GridFrameEnd(now + kHandOverLead) - kHandOverLead;
    for (int before = inParts ? kHandOversAFrame - 1 : 0; before > 0; --before)
        if (last - before * kHandOver > now)
            return last - before * kHandOver;
    return last;
}

COVSocket::COVSocket(Deliver deliver, Connected connected, std::size_t receiveLimit)
    : deliver_(std::move(deliver)), onConnected_(std::move(connected)),
      reader_(std::make_unique<Reader>(*this, receiveLimit))
{
    // A receiver that opens a window of its own (a question, a modal box) waits in a nested event
    // loop within a hand-over: the workers woken before it sleeps still take what was handed on.
    if (auto* events = QAbstractEventDispatcher::instance(thread()))
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [] { ov::PacketWorker::WakeHeld(); });
}

COVSocket::~COVSocket()
{
    connected_ = false;
    reader_.reset();
}

void COVSocket::Close()
{
    connected_ = false;
    reader_->Post([](ov::RelayTransport& t) { t.Close(); });
}

void COVSocket::Connect(const std::string& host, int port)
{
    connected_ = false;
    reader_->Post([host, port](ov::RelayTransport& t) { t.Connect(host, port); });
}

int COVSocket::SendPacket(const ov::Packet& packet)
{
    if (!connected_)
        return -1;
    std::string frame = ov::RelayFramer::Encode(packet);
    frame.pop_back();  // the transport ends the frame itself
    const int size = static_cast<int>(frame.size()) + 1;
    reader_->Post([this, frame = std::move(frame)](ov::RelayTransport& t) {
        if (t.SendFrame(frame) < 0)
            connected_ = t.IsConnected();
    });
    return size;
}

ov::RelayTransport::Tick COVSocket::KeepAliveTick()
{
    auto tick = ov::RelayTransport::Tick::Reconnect;
    reader_->Call([&](ov::RelayTransport& t) {
        tick = t.KeepAliveTick();
        connected_ = t.IsConnected();
    });
    return tick;
}

void COVSocket::Flush(int timeoutMs)
{
    reader_->Call([timeoutMs](ov::RelayTransport& t) { t.Flush(timeoutMs); });
}

void COVSocket::OnConnectedHere()
{
    std::lock_guard l(lock_);
    arrived_.push_back(Arrived{});
}

void COVSocket::OnFrame(std::string_view utf8)
{
    auto packet = std::make_unique<ov::Packet>(ov::RelayFramer::ToPacket(utf8));
    // Bytes before "<PKT>" go; a frame without it is dropped.
    const auto& t = packet->GetText();
    const auto at = t.find(u"<PKT>");
    if (at == std::u16string::npos)
        return;
    if (at > 0) {
        const std::u16string rest = t.substr(at);
        packet->SetText(rest);
    }
    std::lock_guard l(lock_);
    arrived_.push_back(Arrived{std::move(packet)});
}

bool COVSocket::Holds()
{
    std::lock_guard l(lock_);
    return !arrived_.empty();
}

void COVSocket::HandOver()
{
    bool post = false;
    {
        std::lock_guard l(lock_);
        post = !handing_;
        handing_ = askedAgain_ = true;
    }
    if (post)
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void COVSocket::TakeArrived()
{
    std::vector<Arrived> taken;
    {
        std::lock_guard l(lock_);
        taken.swap(arrived_);
        askedAgain_ = false;
    }
    ++handOvers_;
    // The hub's and the view's workers are woken once for the read, when it is all handed on.
    const ov::PacketWorker::HoldWakes hold;
    for (Arrived& a : taken) {
        if (!a.packet) {
            if (onConnected_)
                onConnected_();
            continue;
        }
        ++delivered_;
        if (deliver_)
            deliver_(std::move(a.packet));
    }
    // The windows' frame end waits for what the workers were handed here.
    feed::Taken();
    // A hand-over asked for while these were handed on goes next, behind them: a nested event loop
    // inside a receiver never sees a later packet before an earlier one. What was only read
    // meanwhile waits for its own hand-over.
    std::lock_guard l(lock_);
    if (askedAgain_ && !arrived_.empty())
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    else
        handing_ = false;
}

void COVSocket::customEvent(QEvent*)
{
    // The reader's only event: what it cut waits in arrived_, under the lock.
    TakeArrived();
}

}  // namespace ovui
