#pragma once
// The window shared by the three strategy popups: a CBasePopWnd run modally on the caller's
// packet, whose controls show the fields of a StrategyForm. Before each event the typed texts go
// into the form, after it the form's fields come back out; messages, focus and the popup's end
// follow the form's answer. The popup sends nothing: the caller acts on result 1. A popup that
// cannot open (no price known) answers 2 at once, without a loop and with the parent untouched.
// GUI thread only.
#include <map>
#include <memory>
#include <vector>

#include <QFont>

#include "common/ui/CBasePopWnd.h"
#include "ui/popups/StrategyForm.h"

class QDateTimeEdit;

namespace ov {
class COVEdit;
class COVComboBox;
class CRoundButton;
}  // namespace ov

namespace ovui {

class SpinArrows;

class StrategyPopup : public ov::CBasePopWnd {
public:
    ~StrategyPopup() override;

    // Fills TIT, WW and HH when the caller gave none, loads the form and runs the popup.
    int DoModalPacket(ov::Packet& p, QWidget* parent, bool keepParentEnabled) override;

    ov::COVEdit* Edit(int id) const;
    // The id of one of the popup's edits, 0 for any other object.
    int EditId(const QObject* object) const;
    SpinArrows* Arrows(int arrow) const;
    ov::CRoundButton* Button(int id) const;
    ov::COVComboBox* HoldList() const { return holdList_; }
    StrategyForm* Form() const { return form_.get(); }

    // What the controls do, for the view and for tests that drive it as a user would.
    void KeyReleased(int editId, int key);
    void StepArrow(int arrow, int delta);
    void Command(int id);

protected:
    struct Unit {
        int id;
        const char16_t* before;
        const char16_t* after;
    };
    struct Layout {
        const char16_t* title;
        int width, height;
        int bottomInset;                      // of the grid, from the window's bottom
        std::vector<const char16_t*> labels;  // one per 40-pixel row
        const char16_t* note;                 // the line under the grid
        std::vector<Unit> units;
        int okId, cancelId, deleteId;
    };

    StrategyPopup();

    // The form of this popup for the caller's packet; false from Load ends the popup with 2.
    virtual std::unique_ptr<StrategyForm> MakeForm(ov::Packet& p) = 0;
    virtual bool LoadForm() = 0;
    virtual const Layout& Shape() const = 0;
    // Commands of one popup (quantity picker, credit box); true when handled.
    virtual bool OnCommand(int id)
    {
        (void)id;
        return false;
    }
    // Pulls what the user changed outside the edits (dates), pushes what the form changed.
    virtual void PullExtra() {}
    virtual void PushExtra() {}
    // Drawn in the grid's value cells after the frames (the title row and the like).
    virtual void PaintValues(QPainter& p, const QRect& grid);
    // The line under the grid.
    virtual QString Note() const { return QString::fromUtf16(Shape().note); }

    ov::COVEdit* AddEdit(int id, int left, int top, int right, std::uint32_t textColor = 0x000000, int arrow = 0);
    void AddArrows(int arrow, int editId);
    ov::CRoundButton* AddButton(int id, const QString& text, const QRect& r, std::uint32_t back, std::uint32_t border,
                                std::uint32_t textColor, bool big);
    ov::COVComboBox* AddHoldList(int left, int top, int right);
    // The OK, cancel and delete buttons in a row at `top`, 118 x 32 each, `gap` apart.
    void AddButtonRow(int left, int top, int gap, std::uint32_t okBack, const QString& okText);
    void Pull();
    void Push();
    void Answer(const FormOutcome& outcome);
    void RunQuantityPicker(int buttonId);

    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

    StrategyContext context;
    std::unique_ptr<StrategyForm> form_;
    std::map<int, ov::COVEdit*> edits_;
    std::map<int, SpinArrows*> arrows_;
    std::map<int, int> arrowEdit_;
    std::map<int, ov::CRoundButton*> buttons_;
    ov::COVComboBox* holdList_ = nullptr;
    QFont font_;
    bool pushing_ = false;
    bool answering_ = false;  // a message of the popup is open
};

}  // namespace ovui
