#pragma once
// An edit field with its own colours (a grey background while disabled) that reads and writes
// numbers with thousands separators, locale-free. GUI thread only.
#include <cstdint>

#include <QColor>
#include <QLineEdit>

namespace ov {

class COVEdit : public QLineEdit {
public:
    explicit COVEdit(QWidget* parent = nullptr);

    // Disabling keeps the current background and greys the field; enabling restores it. Asking
    // for the state it already has changes no colour.
    void EnableEdit(bool enable);
    std::int64_t GetInt64() const;
    void SetInt64(std::int64_t value);
    double GetDouble() const;
    // An empty selection at the end of the text, the caret scrolled into view.
    void MoveCaretToEnd();
    void SetColors(const QColor& back, const QColor& text);

    QColor backColor{255, 255, 255};
    QColor textColor{0, 0, 0};
    QColor savedBackColor{255, 255, 255};
    QColor disabledBackColor{236, 236, 236};

private:
    void ApplyColors();
};

}  // namespace ov
