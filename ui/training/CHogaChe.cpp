/*
 * Paints a header and as many trade rows as fit the widget's height, from its own copy of the
 * rows. SetRows replaces that copy and asks for a repaint; paintEvent then walks kColumns for the
 * header and again for each row's texts and colours.
 */
#include "ui/training/CHogaChe.h"

#include <QPainter>

#include "common/ui/QtColor.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ovui::training {

namespace {
struct Column {
    const char* title;
    int width;
    Qt::Alignment align;
};
// The order must match the texts and colours arrays in paintEvent, which are indexed by the same
// column number. The widths add up to 220 pixels and do not follow the widget's width.
constexpr Column kColumns[] = {{"시간", 60, Qt::AlignCenter},
                               {"가격", 80, Qt::AlignRight | Qt::AlignVCenter},
                               {"체결량", 80, Qt::AlignRight | Qt::AlignVCenter}};
}  // namespace

CHogaChe::CHogaChe(QWidget* parent) : QWidget(parent)
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
}

void CHogaChe::SetRows(const std::deque<ReplayTradeRow>& rows)
{
    rows_ = rows;
    update();
}

void CHogaChe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    int x = 0;
    p.setPen(QColor(50, 50, 50));
    for (const Column& c : kColumns) {
        const QRect cell(x, 0, c.width, kRowHeight);
        p.fillRect(cell, QColor(236, 236, 236));
        p.drawText(cell, Qt::AlignCenter, QString::fromUtf8(c.title));
        x += c.width;
    }
    int y = kRowHeight;
    // Stops at the first row that would start below the widget. At a height of 180, rows start at
    // 16, 32 and so on up to 176, so 11 are drawn and the last is cut off.
    for (std::size_t i = 0; i < rows_.size() && y < height(); ++i, y += kRowHeight) {
        const ReplayTradeRow& r = rows_[i];
        p.fillRect(QRect(0, y, width(), kRowHeight), i % 2 == 0 ? QColor(248, 248, 248) : QColor(Qt::white));
        const std::u16string* texts[] = {&r.time, &r.price, &r.quantity};
        const QRgb colours[] = {qRgb(50, 50, 50), r.priceColour, r.quantityColour};
        x = 0;
        for (int c = 0; c < 3; ++c) {
            // The mask drops the alpha byte that qRgb sets, so 0xFF323232 is passed on as
            // 0x323232.
            p.setPen(ov::ToQColor(colours[c] & 0xFFFFFF));
            p.drawText(QRect(x + 2, y, kColumns[c].width - 4, kRowHeight), kColumns[c].align,
                       ovp::ToQString(*texts[c]));
            x += kColumns[c].width;
        }
    }
}

}  // namespace ovui::training
