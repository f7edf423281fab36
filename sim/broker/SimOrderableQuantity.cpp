/*
 * Answers two account queries with the number of whole shares the cash buys, reading and writing
 * fixed-width text blocks. The constructor registers one handler per layout; each request passes
 * through ParseRequest for stock and price, Quantity for the division and ReplyData for the block.
 * The handlers share ownership of the account state, whose mutex guards the cash and both
 * callbacks.
 */
#include "sim/broker/SimOrderableQuantity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Where each query's block carries the stock ("A" and six digits) and the price, and where its
// reply carries the quantity (16 digits) in a reply of `replySize` characters.
struct QueryLayout {
    const char* code;
    std::size_t stockAt, priceAt, priceWidth, quantityAt, replySize;
};

// For CSPBQ00200 the 'A' stands at 34, the digits at 35 to 40 and the price at 46 to 60, so a
// request needs at least 61 characters. The quantity ends the reply: 623 + 16 = 639.
constexpr QueryLayout kLayouts[] = {
    {"CSPBQ00200", 34, 46, 15, 623, 639},
    {"CSPAQ00600", 35, 47, 13, 553, 569},
};

const QueryLayout* LayoutOf(const std::string& code)
{
    for (const auto& l : kLayouts)
        if (code == l.code)
            return &l;
    return nullptr;
}

}  // namespace

SimOrderableQuantity::SimOrderableQuantity(SimBrokerScript& script, std::function<int(const std::string&)> lastPrice,
                                           std::int64_t cash)
{
    account_->lastPrice = std::move(lastPrice);
    account_->cash = cash;
    // The handler captures the shared account and not this object, so it can still run after the
    // object is gone.
    for (const auto& l : kLayouts)
        script.AnswerTr(l.code, 'D',
                        [account = account_](const SimTrRequest& req, std::string& message, std::string& data) {
                            return Answer(*account, req, message, data);
                        });
}

SimOrderableQuantity::~SimOrderableQuantity()
{
    // Taking the lock waits for an answer in progress; clearing the callbacks keeps later answers
    // from calling into objects that may have ended.
    std::lock_guard lock(account_->mu);
    account_->lastPrice = {};
    account_->cashSource = {};
    account_->cash = 0;
}

void SimOrderableQuantity::FollowCash(std::function<std::int64_t()> cash)
{
    std::lock_guard lock(account_->mu);
    account_->cashSource = std::move(cash);
}

void SimOrderableQuantity::SetCash(std::int64_t cash)
{
    std::lock_guard lock(account_->mu);
    account_->cash = cash;
}

bool SimOrderableQuantity::ParseRequest(const std::string& code, const std::string& block, std::string& stock,
                                        double& price)
{
    const QueryLayout* l = LayoutOf(code);
    // The length is checked before the 'A' is looked at, which keeps that index inside the block.
    if (!l || block.size() < l->priceAt + l->priceWidth || block[l->stockAt] != 'A')
        return false;
    stock = block.substr(l->stockAt + 1, 6);
    const std::string text = block.substr(l->priceAt, l->priceWidth);
    char* end = nullptr;
    price = std::strtod(text.c_str(), &end);
    // A blank field, "inf" or "nan" becomes 0, which Answer treats as a market order.
    if (end == text.c_str() || !std::isfinite(price))
        price = 0;
    return true;
}

std::string SimOrderableQuantity::ReplyData(const std::string& code, std::int64_t quantity)
{
    const QueryLayout* l = LayoutOf(code);
    if (!l)
        return {};
    std::string data(l->replySize, '0');
    std::string q = std::to_string(std::max<std::int64_t>(0, quantity));
    // 1234 gets twelve zeros in front; a number longer than 16 digits gets none and keeps only its
    // last 16.
    q.insert(0, 16 - std::min<std::size_t>(16, q.size()), '0');
    data.replace(l->quantityAt, 16, q.substr(q.size() - 16));
    return data;
}

std::int64_t SimOrderableQuantity::Quantity(std::int64_t cash, double price)
{
    if (price <= 0 || cash <= 0)
        return 0;
    // 10,000,000 at 70,300 is 142.2, so 142 shares.
    return static_cast<std::int64_t>(std::floor(static_cast<double>(cash) / price));
}

bool SimOrderableQuantity::Answer(Account& account, const SimTrRequest& req, std::string& message, std::string& data)
{
    std::string stock;
    double price = 0;
    if (!ParseRequest(req.code, req.body, stock, price)) {
        message = SimBrokerScript::Utf8ToCp949("02701 주문 내용을 확인해 주세요.");
        return true;
    }
    // Both callbacks run under this lock, so they must not call SetCash or FollowCash, which take
    // it too.
    std::lock_guard lock(account.mu);
    if (price <= 0 && account.lastPrice)
        price = account.lastPrice(stock);
    data = ReplyData(req.code, Quantity(account.cashSource ? account.cashSource() : account.cash, price));
    return true;
}
