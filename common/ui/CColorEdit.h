#pragma once
// An edit field whose owner chooses its background and text colours. GUI thread only.
#include <QColor>
#include <QLineEdit>

namespace ov {

class CColorEdit : public QLineEdit {
public:
    explicit CColorEdit(QWidget* parent = nullptr);
    void SetColors(const QColor& back, const QColor& text);

    QColor backColor{255, 255, 255};
    QColor textColor{0, 0, 0};
};

}  // namespace ov
