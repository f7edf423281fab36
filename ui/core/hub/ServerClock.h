#pragma once
// The relay server's clock as the hub keeps it: the last date-time text (YYYYMMDDhhmmss) and its
// date and time, the date two days on, the trading date (the first of the trading dates the
// server sends) and the time of the last list or minute event. Plain data: the hub's lock guards it.
#include <string>

namespace ovui {

class ServerClock {
public:
    // `today`: YYYYMMDD of the local date, until the server says otherwise.
    explicit ServerClock(int today);

    // A date-time text of fewer than 14 characters is ignored.
    void Set(const std::u16string& text);
    void SetTradingDate(int date) { tradeDate_ = date; }
    void SetLastTime(std::u16string time) { lastTime_ = std::move(time); }

    int TradingDate() const { return tradeDate_; }
    int Date() const { return serverDate_; }
    int Time() const { return serverTime_; }
    int Hour() const { return serverTime_ / 10000; }
    int DatePlus2() const { return datePlus2_; }
    const std::u16string& Text() const { return text_; }
    const std::u16string& LastTime() const { return lastTime_; }

private:
    int tradeDate_;
    int datePlus2_;
    int serverDate_;
    int serverTime_ = 0;
    std::u16string text_;
    std::u16string lastTime_;
};

}  // namespace ovui
