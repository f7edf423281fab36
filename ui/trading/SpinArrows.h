#pragma once
// The up-down arrows beside an edit of the order windows: a click on the upper half steps up, on
// the lower half down; the owner applies the step to its field. GUI thread only.
#include <functional>

#include <QWidget>

namespace ovui {

class SpinArrows : public QWidget {
public:
    // `step` gets +1 for the upper arrow, -1 for the lower one.
    SpinArrows(QWidget* parent, std::function<void(int)> step);
    void Click(int direction) { step_(direction); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    std::function<void(int)> step_;
};

}  // namespace ovui
