#pragma once
// Keeps the machine awake while a program trades: a sleep inhibitor lock of logind, asked for over
// D-Bus (org.freedesktop.login1.Manager.Inhibit) and held as the file descriptor logind hands
// back; closing that descriptor gives the lock back. Block mode on "sleep:idle" first (no suspend,
// no idle action); where the system's policy refuses block mode, delay mode on "sleep", which
// holds a suspend back for logind's delay. Without logind (no system bus, nobody owning
// login1) nothing is held and the reason is kept for the log.
// One thread at a time; the call waits for logind for at most a few seconds.
#include <QString>

namespace ovp {

class SleepInhibitor {
public:
    enum class State { Released, Blocking, Delaying, Unavailable };

    // `busAddress` empty: the system bus, where logind lives.
    SleepInhibitor(QString who, QString why, QString busAddress = {});
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Takes the lock unless it is held; the state reached.
    State Acquire();
    // Gives the lock back (nothing when none is held).
    void Release();
    State state() const { return state_; }
    // Why the lock is not held (after Acquire gave Unavailable), for the log.
    const QString& lastError() const { return error_; }

private:
    QString who_;
    QString why_;
    QString busAddress_;
    int fd_ = -1;
    State state_ = State::Released;
    QString error_;
};

}  // namespace ovp
