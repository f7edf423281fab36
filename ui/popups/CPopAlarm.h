#pragma once
// The sliding notification "OV-POPUP": 240 x 160 px, it rises from the bottom-right corner of the
// main window (20, 100, then 160 px high, one step each 200 ms) for an order fill, modification,
// cancellation or refusal, a system notice or a price alarm; shows the stock, price and quantity;
// plays the kind's sound when its setting is on; closes by "확인", the caption's button or after
// AUTOEXIT seconds. An open one takes the next notification in place (SetNotification): no new
// slide, its timers kept. Modeless; GUI thread only.
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

#include "common/ui/CBasePopWnd.h"

namespace ov {
class CRoundButton;
}

namespace ovui {

class CPopAlarm : public ov::CBasePopWnd {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 160;
    static constexpr int kFirstHeight = 20;
    static constexpr int kSlideStep = 80;
    static constexpr int kContentHeight = 81;  // below this only the background and caption show
    static constexpr ovp::UINT_PTR kSlideTimer = 9999;
    static constexpr ovp::UINT kSlideMs = 200;
    static constexpr int kOkButton = 101;

    // The look of each kind: caption, colours (0xRRGGBB), the settings key of its sound and the
    // sound's id (none for 0).
    struct Look {
        int idx;
        const char16_t* caption;
        std::uint32_t back;
        std::uint32_t panel;
        const char* soundKey;
        int soundId;
    };
    // Null for a kind the table does not know (it keeps the look it had).
    static const Look* LookOf(int idx);

    struct Owner {
        QWidget* mainWindow = nullptr;               // the popup rises from its bottom-right corner
        const ov::Packet* settings = nullptr;        // the sound keys (absent: on)
        ovp::Hwnd view;                              // a confirmed price alarm switches its list
        std::function<ov::Category()> viewCategory;  // the category the view shows
    };
    // `mainWnd` hears of the popup's opening and closing.
    CPopAlarm(ovp::Hwnd mainWnd, Owner owner);

    // Takes a copy of the notification, looks by its IDX, plays the sound and starts the slide
    // from the main window's corner (and AUTOEXIT's timer when above 0).
    void ApplyPacket(const ov::Packet& p) override;
    // A popup already shown: the new notification's content, look and sound; place and timers stay.
    void SetNotification(const ov::Packet& p);
    int IsNotification() const override { return marker_; }

    int Kind() const { return idx_; }
    const QString& Caption() const { return caption_; }
    QColor Back() const { return back_; }
    QColor Panel() const { return panel_; }
    const ov::Packet& Notification() const { return note_; }
    ov::CRoundButton* OkButton() const { return ok_; }
    QRect Target() const { return target_; }
    void Command(int id);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void OnAutoExit() override;
    void paintEvent(QPaintEvent*) override;

private:
    void Take(const ov::Packet& p);
    void Slide();

    Owner owner_;
    ov::Packet note_{ov::kind::kPlain};
    int marker_ = 0;
    int idx_ = 0;
    QString caption_;
    QColor back_{201, 192, 172};
    QColor panel_{201, 192, 172};
    QPixmap bitmap_;
    QRect target_;
    int top_ = 0;
    bool autoExitRuns_ = false;
    ov::CRoundButton* ok_ = nullptr;
    QFont font9_, bold9_;
};

}  // namespace ovui
