#pragma once
// The settings dialog's rules without its window: the 27 keys of the settings packet as the four
// pages show them (with what a page shows for an absent key), how "적용" writes them back, and
// what a key release does to the text of the automatic-trading page's edits. Pure; any thread.
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ovui {

struct SettingsFields {
    // 자동로그인
    std::u16string loginId, loginPassword, certPassword, account, accountPassword;
    bool autoLogin = false;
    // 자동매매설정
    int amountKind = 0;  // 0 "원 (금액)" (WON), 1 "％ (비중)" (BJ)
    std::u16string amount;
    std::u16string buyCount, buySeconds, buyRange;
    bool buyableShare = false;
    std::u16string target;
    int holdType = 1;  // 1-8
    std::u16string holdValue;
    bool holdValueEnabled = false;
    std::u16string stop, firstSellShare, sellCount, sellSeconds;
    // 알림음설정
    bool buySound = true, sellSound = true, alarmSound = true;
    // 주문확인설정
    bool buyConfirm = true, sellConfirm = true, modifyConfirm = true, cancelConfirm = true;
};

// The fields the dialog opens with.
SettingsFields LoadSettings(const ov::Packet& settings);
// "적용": every key from the fields as they stand.
void ApplySettings(const SettingsFields& fields, ov::Packet& settings);

// What the amount edit shows when the amount kind changes (the kind's key or its default).
std::u16string AmountText(const ov::Packet& settings, int amountKind);
// The hold value edit for a hold type: the value and enabled for types 3 and 7, "-" otherwise.
// `fresh` is the value the dialog shows when the list changes to such a type.
std::u16string HoldValueText(const ov::Packet& settings, int holdType, bool& enabled, bool fresh);

// The automatic-trading page's edits that filter their text on each key release.
enum class SettingsEdit {
    Amount,       // 102: a number with separators; 1-100 as a percentage
    Count,        // 105, 106, 116, 117: 1-999
    Share,        // 114: 0-100
    SignedValue,  // 145, 109, 113, 111: the last character must be one of "0123456789-."
};
struct FilteredText {
    std::u16string text;
    bool selectAll = false;   // the count edit holding 1 selects it
    bool caretToEnd = false;  // the edit was rewritten
};
FilteredText FilterSettingsKey(SettingsEdit edit, std::u16string_view text, bool percent, bool selectOne);

}  // namespace ovui
