#pragma once
// The widget-free core of the three strategy popups (automatic trading, close-price trading, a
// holding's sell strategy): the fields as the user sees them (text, enabled, shown) keyed by the
// control id, the events the view hands in (a key released in an edit, an arrow, a focus lost, a
// hold type chosen, OK, delete) and what they answer (a message with the edit to focus, or the
// end of the popup). The view copies the typed texts in before an event and the fields out after
// it; the rules live here so that tests run them without a window. The caller's packet is edited
// in place and must outlive the form. GUI thread (or a test's), no state shared with others.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/HoldKind.h"

class QWidget;

namespace ovui {

// What the popups read of the program when they open.
struct StrategyContext {
    ov::Packet settings{ov::kind::kPlain};     // the user's settings (the defaults)
    std::int64_t estimatedAssets = 0;          // the account's estimated assets
    std::optional<std::int64_t> currentPrice;  // the main view's quote; none when it has none
    int serverDate = 0;                        // the data hub's server date, yyyymmdd
    // The program's message box (mode 1: "확인" only, else "확인" and "취소"); 1 when confirmed.
    std::function<int(QWidget* parent, std::u16string_view message, std::u16string_view title, int mode)> message;
    // The quantity picker on its packet (EA, VV on 1).
    std::function<int(ov::Packet& packet, QWidget* parent)> pickQuantity;
};

struct FormField {
    std::u16string text;
    bool enabled = true;
    bool shown = true;
};

// What an event asks of the view: nothing, a message (then the focus on `focus`, its text
// selected, when it is not 0), or the popup's end with `result`.
struct FormOutcome {
    std::u16string message;
    int focus = 0;
    int result = 0;
};

// The popups' message title.
inline constexpr std::u16string_view kMessageTitle = u"오르반트레이더V2";
// Hold line types 1-8 in the list's order (the code is the index + 1).
extern const std::vector<std::u16string> kHoldTypeNames;

class StrategyForm {
public:
    StrategyForm(ov::Packet& packet, StrategyContext context);
    virtual ~StrategyForm() = default;

    FormField& Field(int id) { return fields_[id]; }
    const std::map<int, FormField>& Fields() const { return fields_; }
    std::u16string Text(int id) const;
    void SetText(int id, std::u16string text) { fields_[id].text = std::move(text); }
    std::int64_t Int(int id) const;
    double Decimal(int id) const;

    // The hold-type list: its entries and the selected one (-1: none).
    const std::vector<std::u16string>& HoldEntries() const { return holdEntries_; }
    int HoldEntry() const { return holdEntry_; }
    // The hold type the selected entry stands for (0 for none).
    virtual int HoldType() const { return holdEntry_ + 1; }
    bool DeleteShown() const { return deleteShown_; }
    // Whether the arrows of an edit take clicks (the edits' own state is in the fields).
    bool ArrowEnabled(int arrow) const;
    bool ArrowShown(int arrow) const;

    // Events. `id` is the edit's id, `arrow` the arrow's; `delta` <= 0 is the upper arrow. Text
    // that is not a number stays as typed: a key released leaves it alone, and leaving the field
    // refuses it with OK's message (focus on it), so that no letters turn into a value.
    void KeyUp(int id);
    virtual void Arrow(int arrow, int delta) = 0;
    FormOutcome FocusLost(int id);
    virtual void SelectHoldEntry(int entry) = 0;
    virtual FormOutcome Ok() = 0;
    // The delete question, and what a confirmed delete does: PROC 3, the end with 1.
    virtual std::u16string DeleteQuestion() const = 0;
    virtual std::u16string DeleteTitle() const = 0;
    FormOutcome ConfirmDelete();
    // The quantity picker's answer (EA, VV) for the quantity edit.
    virtual void PickedQuantity(const ov::Packet& answer) { (void)answer; }

    ov::Packet& Packet() { return p_; }
    const StrategyContext& Context() const { return ctx_; }

protected:
    // How a number field reads: what OK's refusal calls it and what it holds.
    enum class NumberKind { kQuantity, kPrice, kWhole, kDecimal };
    struct NumberField {
        const char16_t* what;
        NumberKind kind;
    };
    // The number field `id` as it is now (a hold value is a percentage or a price by the hold
    // type); none for any other field.
    virtual std::optional<NumberField> NumberFieldOf(int id) const = 0;
    // The refusal of an enabled number field whose text is not a number; a blank one passes (OK
    // tells what it lacks).
    std::optional<FormOutcome> NotANumber(int id) const;
    // The sell side's number fields every popup has: the hold value (a price for the fixed hold
    // types 4 and 8, else a percentage), the first sell's share and the split sells.
    std::optional<NumberField> SellSideField(int id, int hold, int firstSell, int splits, int seconds) const;
    // The popup's own rules of a key released and of a focus lost, on a field holding a number.
    virtual void OnKeyUp(int id) = 0;
    virtual void OnFocusLost(int id) = 0;

    // The caller's key, else the settings' key, else `def` (a key that is there wins even when
    // empty).
    std::u16string Pick(std::string_view key, std::u16string_view def) const;
    // Pick of the hold kind (HOLDTP), read as a number.
    std::int64_t PickHoldKind(ov::HoldKind def) const;
    void SetCommas(int id, std::int64_t value, bool noSign = false);
    void SetFixed2(int id, double value, bool absolute = false);
    int Market() const;
    int Etf() const;
    // The next price of the stock's grid from `price` in an arrow's direction (up for a proposed
    // change of 0 or less, as StepOf reads it): across a band edge by the tick of the band it
    // lands in.
    std::int64_t StepPrice(std::int64_t price, int delta) const;
    // A price put on the tick grid, an exact half tick down.
    std::int64_t OnGrid(std::int64_t price) const;
    // Clamps to 1-999 with 0 kept (the split counts of the registration popups), commas.
    void ClampCount(int id, bool zeroToOne);
    void StepCount(int id, int delta);
    void StepPercent(int id, int delta, double step);
    // The hold-line percentage stepped by 0.1 and kept negative.
    void StepHoldPercent(int id, int delta);
    // The target never negative, the stop never positive, both "%.2f" (on loading and focus loss);
    // a field holding no number is left as typed.
    void SignRules(int target, int stop);
    // The amount a new registration buys for: WON, or BJ percent of the estimated assets (WP 1).
    std::int64_t Amount() const;
    // The answer of the quantity picker against `price`: the quantity edit 101.
    void ApplyPickedQuantity(const ov::Packet& answer, std::int64_t price);
    void SetArrow(int arrow, bool enabled, bool shown);
    // The hold list's entry `entry` chosen: the hold field `field` and its arrow `arrow` follow its
    // kind. A percent kind shows `percent`, a fixed-price kind the caller's HOLDV_PRC (else the
    // base price on the tick grid), any other kind "-" with the field and arrow disabled.
    void ShowHoldEntry(int entry, int field, int arrow, const std::u16string& percent);
    // A whole-number field within [lowest, highest]; the refusal (naming it by `what`, focusing
    // it) or nothing.
    std::optional<FormOutcome> RefuseWhole(int id, std::u16string_view what, std::int64_t lowest,
                                           std::int64_t highest) const;

    ov::Packet& p_;
    StrategyContext ctx_;
    std::map<int, FormField> fields_;
    std::vector<std::u16string> holdEntries_;
    int holdEntry_ = -1;
    bool deleteShown_ = true;
    std::map<int, std::pair<bool, bool>> arrows_;  // enabled, shown
};

// Step of an arrow: +step for the upper arrow (a proposed change of 0 or less), else -step.
template <class T>
T StepOf(int delta, T step)
{
    return delta <= 0 ? step : -step;
}

}  // namespace ovui
