#pragma once
// The settings dialog "환경설정": four pages (자동로그인, 자동매매설정, 알림음설정, 주문확인설정) chosen
// from a list on the left, over the settings packet it is run on. "적용" writes every key back
// into that packet and hands it to the apply step the owner gives (which saves config.dat and
// tells the engine); "확인" applies and ends with 1; "취소" ends with 2 and keeps what an earlier
// "적용" did. Run modally (WW 560, HH 450). GUI thread only.
#include <array>
#include <functional>
#include <map>

#include "common/ui/CBasePopWnd.h"
#include "ui/popups/SettingsForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ovui {

class ConfigPage;

class CPopConfig : public ov::CBasePopWnd {
public:
    enum : int { kOk = 102, kCancel = 103, kApply = 104 };
    static constexpr int kPages = 4;
    inline static const QRect kListRect{QPoint(30, 45), QPoint(180, 345)};
    inline static const QRect kPageRect{QPoint(181, 38), QPoint(551, 416)};

    // `apply` runs after every "적용" with the settings packet the keys were written into.
    using ApplyStep = std::function<void(ov::Packet& settings)>;
    explicit CPopConfig(ApplyStep apply);
    ~CPopConfig() override;

    void LayoutCaption() override;
    void ApplyPacket(const ov::Packet& p) override;

    // The controls by page (0-3) and the system's control id.
    QLineEdit* Edit(int page, int id) const;
    QCheckBox* Check(int page, int id) const;
    QComboBox* List(int id) const;  // page 2's 142 (amount kind) and 110 (hold type)
    QPushButton* Button(int id) const;
    QWidget* Page(int page) const;
    int CurrentPage() const { return current_; }

    void ShowPage(int page);
    void Command(int id);
    // What the controls hold now.
    SettingsFields Fields() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void BuildPages();
    void Show(const SettingsFields& f);
    void OnApply();
    void OnAmountKind(int kind);
    void OnHoldType(int type);

    ApplyStep apply_;
    std::array<ConfigPage*, kPages> pages_{};
    std::map<int, QPushButton*> buttons_;
    std::map<QObject*, SettingsEdit> filtered_;
    int current_ = 0;
};

}  // namespace ovui
