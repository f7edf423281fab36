#include "platform/os/SleepInhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

namespace ovp {
namespace {

constexpr int kCallTimeoutMs = 5000;

// A connection of the inhibitor's own for the one call: the lock is the descriptor logind hands
// back, not the connection, so the connection goes as soon as the answer is in. Nothing of D-Bus
// then lives on in the program, down to its exit.
class OwnBus {
public:
    explicit OwnBus(const QString& address)
        : name_(QStringLiteral("ovp-sleep-inhibitor-%1").arg(++count_)),
          bus_(address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name_)
                                 : QDBusConnection::connectToBus(address, name_))
    {}
    ~OwnBus()
    {
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name_);
    }
    OwnBus(const OwnBus&) = delete;
    OwnBus& operator=(const OwnBus&) = delete;
    QDBusConnection& operator*() { return bus_; }

private:
    // Connections of one name are one connection: each call has a name of its own.
    static inline std::atomic<unsigned> count_{0};
    QString name_;
    QDBusConnection bus_;
};

}  // namespace

SleepInhibitor::SleepInhibitor(QString who, QString why, QString busAddress)
    : who_(std::move(who)), why_(std::move(why)), busAddress_(std::move(busAddress))
{}

SleepInhibitor::~SleepInhibitor()
{
    Release();
}

SleepInhibitor::State SleepInhibitor::Acquire()
{
    if (fd_ >= 0)
        return state_;
    OwnBus own(busAddress_);
    QDBusConnection& bus = *own;
    if (!bus.isConnected()) {
        error_ = QStringLiteral("no D-Bus system bus (%1)").arg(bus.lastError().message());
        state_ = State::Unavailable;
        return state_;
    }
    struct Try {
        const char* what;
        const char* mode;
        State state;
    };
    // Delay mode exists for sleep and shutdown only.
    for (const Try& t : {Try{"sleep:idle", "block", State::Blocking}, Try{"sleep", "delay", State::Delaying}}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QString::fromLatin1(t.what) << who_ << why_ << QString::fromLatin1(t.mode);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            const auto lock = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().at(0));
            if (lock.isValid()) {
                // Our own copy: the reply's goes with it.
                fd_ = ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                if (fd_ >= 0) {
                    state_ = t.state;
                    error_.clear();
                    return state_;
                }
            }
            error_ = QStringLiteral("logind's answer carried no lock");
            continue;
        }
        error_ = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        // Nobody answers for logind: the second mode would fare no better.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            break;
    }
    state_ = State::Unavailable;
    return state_;
}

void SleepInhibitor::Release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    state_ = State::Released;
}

}  // namespace ovp
