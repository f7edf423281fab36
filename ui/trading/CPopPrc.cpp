/*
 * Fills a three-column list with the price ladder built from the caller's packet and writes the
 * chosen price back into that packet. The constructor sets up the empty list; ApplyPacket places
 * it, builds the ladder and creates the cells. A double click then reads the price back from the
 * cell's text, stores it under VV and ends the run.
 */
#include "ui/trading/CPopPrc.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ovui {

CPopPrc::CPopPrc() : list_(new QTableWidget(this))
{
    list_->setObjectName(QStringLiteral("price-list-%1").arg(kListId));
    list_->setColumnCount(3);
    list_->horizontalHeader()->hide();
    list_->verticalHeader()->hide();
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalHeader()->setDefaultSectionSize(17);
    // Lowered before the widths are set, as the header's own minimum could otherwise keep the
    // first column wider than 5 pixels.
    list_->horizontalHeader()->setMinimumSectionSize(0);
    list_->setColumnWidth(0, 5);
    list_->setColumnWidth(1, 100);
    list_->setColumnWidth(2, 70);
    list_->setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    // The selection stays visible when the list loses the focus, in the system's colours.
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    list_->setPalette(pal);
    QObject::connect(list_, &QTableWidget::cellDoubleClicked, list_, [this](int row, int) { OnDoubleClick(row); });
}

void CPopPrc::ApplyPacket(const ov::Packet& p)
{
    CBasePopWnd::ApplyPacket(p);
    const QRect client = rect();
    // The list is placed only here, from the size the window has at this moment.
    list_->setGeometry(client.adjusted(5, 30, -5, -5));
    bodyRect.setTop(25);
    title_ = QString::fromStdU16String(p.GetTag(ov::tag::TIT));

    // Painting stays off while the rows are replaced, so a return added between here and the
    // matching call at the end would leave the list frozen.
    list_->setUpdatesEnabled(false);
    ladder_ = BuildPriceLadder(p);
    list_->clearContents();
    list_->setRowCount(static_cast<int>(ladder_.rows.size()));
    for (int i = 0; i < static_cast<int>(ladder_.rows.size()); ++i) {
        const PriceRow& row = ladder_.rows[static_cast<std::size_t>(i)];
        // Column 0 has no text and serves as a narrow left margin.
        const QString texts[3] = {QString(), QString::fromStdU16String(row.priceText),
                                  QString::fromStdU16String(row.rateText)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setForeground(row.textColor);
            item->setBackground(Qt::white);
            // The table takes ownership of the item, and clearContents() deletes the items of an
            // earlier fill.
            list_->setItem(i, c, item);
        }
    }
    // A negative index means the ladder has no row to select or to scroll to.
    if (ladder_.selected >= 0)
        list_->selectRow(ladder_.selected);
    if (ladder_.scrollTo >= 0)
        list_->scrollToItem(list_->item(ladder_.scrollTo, 1), QAbstractItemView::EnsureVisible);
    list_->setUpdatesEnabled(true);
}

void CPopPrc::OnDoubleClick(int row)
{
    if (row < 0 || row >= list_->rowCount() || !packet)
        return;
    const QTableWidgetItem* item = list_->item(row, 1);
    // The price comes from the text in column 1, so that column must keep a form ParseInt64 can
    // read.
    const std::int64_t price = item ? ov::ParseInt64(item->text().toStdU16String()) : 0;
    // An unusable price leaves the popup open and the packet as it was.
    if (price <= 0)
        return;
    // VV has to be set before the run ends, since the caller reads it from the packet on result 1.
    packet->SetTagInt64(ov::tag::VV, price);
    EndOK();
}

void CPopPrc::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter painter(this);
    DrawCaption(painter, title_);
    QRect box = rect();
    box.setTop(25);
    painter.setPen(QColor(222, 222, 222));
    painter.setBrush(Qt::NoBrush);
    // The frame lies one pixel outside the list: its left line is at x = 4 and its top at y = 29,
    // while the list starts at 5 and 30.
    painter.drawRect(box.adjusted(4, 4, -5, -5));
}

}  // namespace ovui
