#pragma once
// A drop-down list (no typing) whose list always has room: the rectangle it is made with is at
// least 100 pixels high, the field keeps its own height and the rest goes to the open list. GUI
// thread only.
#include <QComboBox>
#include <QRect>

namespace ov {

class COVCombo : public QComboBox {
public:
    explicit COVCombo(QWidget* parent = nullptr);

    // Places the field at `rect`'s top left with its width; the list gets the rest of the
    // rectangle, made at least 100 pixels high.
    void Create(const QRect& rect);
    // The rectangle a combo made at `rect` covers with its list open.
    static QRect DropRect(const QRect& rect);
    int DropListHeight() const { return dropListHeight_; }

protected:
    void showPopup() override;

private:
    int dropListHeight_ = 0;
};

}  // namespace ov
