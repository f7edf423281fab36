#include "ui/charts/CPopOVChart.h"

#include <algorithm>
#include <mutex>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBasePopWnd.h"
#include "common/ui/CBitButton.h"
#include "common/ui/COVSliderCtrl.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/FrameBorder.h"
#include "common/ui/MarketColors.h"
#include "common/ui/grid/GridActions.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/log/Log.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/COVChartVolume.h"
#include "ui/charts/ChartRequest.h"
#include "ui/charts/ChartResources.h"

namespace ovui::charts {
namespace {

using Command = ovp::ValueMessage<ov::WM_COMMAND>;
using SplitterMoved = ovp::ValueMessage<ov::link::UM_SPLITTER_MOVED>;

constexpr ovp::log::Source kLog{"OV2"};
const QColor kTitle{64, 64, 64};
const QColor kBand{255, 248, 222};
const QColor kGrey{128, 128, 128};
// The sizing frame around the client area, on each side.
constexpr int kFrameX = ov::kSizingFrameX, kFrameY = ov::kSizingFrameY;
constexpr int kDefaultWidth = 974, kDefaultHeight = 720;
constexpr int kDefaultDisplayCount = 270;
constexpr const char* kMaTags[5] = {"MA5", "MA10", "MA20", "MA60", "MA120"};
constexpr const char* kPaneTags[3] = {"CAN", "VOL", "OV"};

std::u16string Padded(std::int64_t value, int width)
{
    const std::string text = std::to_string(value);
    std::u16string out(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), u'0');
    out.append(text.begin(), text.end());
    return out;
}

// The drawing tools' cursor over the candle and volume plots.
QCursor ToolCursor()
{
    return QCursor(ChartResources().Bitmap(chart_res::kToolCursor), 15, 15);
}

}  // namespace

QRect PopChartPlacement(std::u16string_view stored, QSize desktop)
{
    const int W = desktop.width(), H = desktop.height();
    int w = kDefaultWidth + 2 * kFrameX, h = kDefaultHeight + 2 * kFrameY;
    const QStringList fields = QString::fromUtf16(stored.data(), static_cast<qsizetype>(stored.size())).split(u',');
    if (fields.size() == 4) {
        bool okW = false, okH = false;
        const int sw = fields[2].trimmed().toInt(&okW), sh = fields[3].trimmed().toInt(&okH);
        // A size that small is a window lost off the desktop, not a choice: the default serves.
        if (okW && okH && sw >= 100 && sh >= 100) {
            w = sw;
            h = sh;
        }
    }
    QRect r;
    if (w > W + 2 * kFrameX)
        r.setRect(0, 0, W, 0);
    else
        r.setRect((W - w) / 2, 0, w, 0);
    if (h > H) {
        r.setTop(0);
        r.setHeight(H - 50);
    } else {
        r.setTop((H - h) / 2);
        r.setHeight(h);
    }
    return r;
}

std::u16string LinesStorageText(const std::vector<ChartLine>& lines)
{
    std::u16string out;
    for (const ChartLine& l : lines) {
        const bool price1 = l.type == u'H' || l.type == u'M' || l.type == u'L';
        const bool date1 = l.type == u'V' || l.type == u'L';
        const bool second = l.type == u'L';
        out += l.type;
        out += u'|' + l.x + u'|';
        out += (price1 ? Padded(l.price1, 12) : u"") + u'|';
        out += (date1 ? Padded(l.date1, 8) : u"") + u'|';
        out += (date1 ? Padded(l.time1, 6) : u"") + u'|';
        out += (second ? Padded(l.price2, 12) : u"") + u'|';
        out += (second ? Padded(l.date2, 8) : u"") + u'|';
        out += (second ? Padded(l.time2, 6) : u"") + u'$';
    }
    return out;
}

std::vector<ChartLine> LinesFromStorage(std::u16string_view text)
{
    std::vector<ChartLine> lines;
    while (!text.empty()) {
        const std::size_t at = text.find(u'$');
        const std::u16string_view record = text.substr(0, at);
        text = at == text.npos ? std::u16string_view() : text.substr(at + 1);
        // Records of ten characters or fewer carry no line.
        if (record.size() <= 10)
            continue;
        // Only the kinds a pop-out draws: another letter is no line of this window.
        if (auto line = ChartLine::Parse(record);
            line && std::u16string_view(u"HVLM").find(line->type) != std::u16string_view::npos)
            lines.push_back(std::move(*line));
    }
    return lines;
}

class CPopOVChart::Grip : public QWidget {
public:
    Grip(QWidget* window, QPixmap face) : QWidget(window), face_(std::move(face))
    {
        resize(14, 14);
        setCursor(Qt::SizeFDiagCursor);
        // The program's grip is drawn on its frame's grey: its dots alone go on this window.
        if (!face_.isNull())
            face_.setMask(face_.createMaskFromColor(face_.toImage().pixelColor(0, 0)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colors::kBackground);
        if (!face_.isNull()) {
            p.drawPixmap(0, 0, face_);
            return;
        }
        p.setPen(kGrey);
        for (int i = 4; i <= 12; i += 4)
            p.drawLine(14 - i, 13, 13, 14 - i);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || window()->isMaximized())
            return;
        from_ = e->globalPosition().toPoint();
        size_ = window()->size();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (from_.x() < 0 || !(e->buttons() & Qt::LeftButton))
            return;
        const QPoint by = e->globalPosition().toPoint() - from_;
        window()->resize(size_.width() + by.x(), size_.height() + by.y());
    }
    void mouseReleaseEvent(QMouseEvent*) override { from_ = {-1, -1}; }

private:
    QPixmap face_;
    // The press in screen coordinates and the window's size then.
    QPoint from_{-1, -1};
    QSize size_;
};

CPopOVChart::CPopOVChart(ChartHost& host, PopChartServices services, int chartId)
    : COVChartWnd(host, chartId, new COVChartVolume(), 0.55, nullptr, kClassName), services_(std::move(services))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The sizing frame is the window's margin: what is laid out and tipped stays inside it, and
    // the size cursors over its edges show without a button held.
    setContentsMargins(kFrameX, kFrameY, kFrameX, kFrameY);
    setMouseTracking(true);
    // The header's controls stand at fixed places from both edges and the O chart's header needs
    // its width: narrower, they would lie over each other; lower, the O chart would go.
    setMinimumSize(kMinWidth, kMinHeight);
    setWindowTitle(QStringLiteral("OV차트"));
    // The window applies what the view posts itself; the model tells it nothing.
    model_->SetWindow({});
    const std::u16string count = services_.config ? services_.config("PopChartDisplayCount") : std::u16string();
    const int shown = count.empty() ? kDefaultDisplayCount : QString::fromStdU16String(count).toInt();
    SetPeriod("D");  // before the stored count: a period change resets the shown count to its default
    model_->viewEndSetting = std::max(5, shown);

    oChart_ = new COVChartOV(this);
    oChart_->series = &model_->Series();
    oChart_->kind = 3;
    oChart_->axisColor = QColor(255, 248, 222);
    oChart_->pctRange = 7;
    oChart_->hitCellHeight = 16;
    oChart_->headerHeight = 30;
    oChart_->show();
    candlePane->axisColor = lowerPane->axisColor = QColor(255, 248, 222);
    // The dates run under the volume pane, where the date under the vertical guide shows too.
    candlePane->timeAxisHeight = 0;
    lowerPane->timeAxisHeight = 20;
    // A press on a pane takes the keys (Delete removes a line) from the edits and pickers.
    setFocusPolicy(Qt::ClickFocus);
    splitter2_ = new ov::CMySplitter();
    splitter2_->Create(this, handle(), false, lowerPane, 0, 3, colors::kBackground, kGrey);

    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    MakeButtons();
    // The stock pickers: a code typed or a name chosen makes that stock the window's.
    pickerOwner_ = std::make_unique<ov::picker::CPickerOwner>(this, "CPopOVChartPickers",
                                                              [this](const ov::picker::StockPtr& stock) {
                                                                  if (stock->GetTag(ov::tag::SHCODE) != Code())
                                                                      SelectStock(stock);
                                                              });
    codePicker_ = new ov::picker::CStkWnd(pickerOwner_->handle(), services_.mainWindow, this, ov::IDB_PICKER_SEARCH,
                                          ov::IDB_PICKER_DROP);
    codePicker_->codeMode = 1;
    namePicker_ = new ov::picker::CStkWnd(pickerOwner_->handle(), services_.mainWindow, this);
    for (ov::picker::CStkWnd* picker : {codePicker_, namePicker_}) {
        picker->setFont(font);
        if (services_.stocks)
            picker->stockList = services_.stocks();
    }
    if (services_.recentStocks)
        codePicker_->recentList = services_.recentStocks();
    codePicker_->Edit()->setText(QStringLiteral("000000"));
    pctSlider_ = new ov::COVSliderCtrl(Qt::Vertical, this);
    pctSlider_->setRange(1, 30);
    pctSlider_->setSingleStep(1);
    pctSlider_->setPageStep(1);
    // The system's vertical slider: the smallest range at the top.
    pctSlider_->setInvertedAppearance(true);
    pctSlider_->setValue(7);
    pctSlider_->ShowPositionTips();
    zoomSlider->ShowPositionTips();
    connect(pctSlider_, &QSlider::valueChanged, this, [this](int value) {
        oChart_->pctRange = value;
        oChart_->SetLineEdits(0);
        oChart_->InvalidateChart();
    });
    // Edit 131: the bars shown; Enter shows as many as typed.
    countEdit_ = new ov::COVEdit(this);
    countEdit_->setFont(font);
    countEdit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // "1,200" has to fit the small field whole, or the field scrolls its first digit away.
    countEdit_->setTextMargins(0, 0, 0, 0);
    countEdit_->resize(kCountEditWidth, 18);
    connect(countEdit_, &QLineEdit::returnPressed, this, [this] { ApplyCountEdit(); });
    // The O chart's target and stop: each edit commits its own line, by Enter or by leaving it.
    connect(oChart_->targetEdit, &QLineEdit::editingFinished, this, [this] { CommitTarget(); });
    connect(oChart_->stopEdit, &QLineEdit::editingFinished, this, [this] { CommitStop(); });
    oChart_->installEventFilter(this);
    oChart_->setMouseTracking(true);
    SetTool(kPointer);

    if (services_.popouts)
        registration_.emplace(*services_.popouts, std::make_shared<Popout>(handle(), kClassName, chartId));
    // Where the window opens: the stored size, centred on the desktop.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->availableGeometry().size() : QSize(1280, 1024);
    setGeometry(PopChartPlacement(services_.config ? services_.config("PopChartSize") : u"", desktop));
    RecalcLayout();
    // The window's cursor is the frame edge's size cursor while the mouse is on the edge; the
    // controls beside the frame must not take it over when the mouse goes straight on to them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_SetCursor))
            child->setCursor(Qt::ArrowCursor);
}

CPopOVChart::~CPopOVChart()
{
    // The O chart's edit that has the focus loses it while the base destroys the window and
    // reports the edit finished: no commit reaches what is left of this window then.
    oChart_->targetEdit->disconnect(this);
    oChart_->stopEdit->disconnect(this);
}

void CPopOVChart::MakeButtons()
{
    auto make = [this](int id, const ovp::ResourceTable& table, int face, int pressed, bool hover) {
        auto* button = new ov::CBitButton(this, handle(), id, &table);
        button->hoverImage = hover;
        button->normalBitmapId = face;
        button->toggledBitmapId = pressed;
        button->mode = pressed ? 1 : 0;
        button->LoadFaceBitmap(face);
        return button;
    };
    // The caption buttons: the program's own faces, or the common title bar's (with their hover
    // faces) for a window made without them.
    if (const ovp::ResourceTable* own = services_.captionBitmaps) {
        titleButtons_[0] = make(kExit, *own, 312, 0, false);
        titleButtons_[1] = make(kMax, *own, 313, 315, false);
        titleButtons_[2] = make(kMin, *own, 314, 0, false);
        grip_ = new Grip(this, own->Bitmap(349));
    } else {
        grip_ = new Grip(this, {});
        const ovp::ResourceTable& common = ov::CommonResources();
        titleButtons_[0] = make(kExit, common, ov::IDB_TITLE_EXIT, 0, true);
        titleButtons_[1] = make(kMax, common, ov::IDB_TITLE_MAX, ov::IDB_TITLE_RESTORE, true);
        titleButtons_[2] = make(kMin, common, ov::IDB_TITLE_MIN, 0, true);
    }
    using namespace chart_res;
    const ovp::ResourceTable& charts = ChartResources();
    titleButtons_[3] = make(kPin, charts, chart_res::kPin, kPinned, false);
    titleButtons_[3]->SetToggle(1);
    logo_ = charts.Bitmap(kLogo);
    const int tools[6][3] = {{kPointer, kZoom, kZoomOn},     {kHorizontal, chart_res::kHorizontal, kHorizontalOn},
                             {kSegment, kTrend, kTrendOn},   {kVertical, chart_res::kVertical, kVerticalOn},
                             {kClear, chart_res::kClear, 0}, {kMultiBuy, chart_res::kMultiBuy, kMultiBuyOn}};
    static_assert(CPopOVChart::kPointer < CPopOVChart::kMultiBuy && CPopOVChart::kClear < CPopOVChart::kExit);
    for (int i = 0; i < 6; ++i)
        toolButtons_[i] = make(tools[i][0], charts, tools[i][1], tools[i][2], false);
}

ov::CBitButton* CPopOVChart::TitleButton(int id) const
{
    for (ov::CBitButton* b : titleButtons_)
        if (b && b->controlId == id)
            return b;
    return nullptr;
}

ov::CBitButton* CPopOVChart::ToolButton(int id) const
{
    for (ov::CBitButton* b : toolButtons_)
        if (b && b->controlId == id)
            return b;
    return nullptr;
}

void CPopOVChart::SelectStock(const std::shared_ptr<const ov::Packet>& master)
{
    if (!master)
        return;
    const std::u16string code = master->GetTag(ov::tag::SHCODE);
    if (code.empty())
        return;
    const bool changed = code != model_->Code();
    // The lines belong to the stock they were drawn on: kept on the server, gone from the panes.
    SaveDrawings();
    for (COVBaseChart* pane : {static_cast<COVBaseChart*>(candlePane), lowerPane, static_cast<COVBaseChart*>(oChart_)})
        pane->chartLines.clear();
    drawingsKnown_ = false;
    model_->SetCode(code);
    if (registration_)
        registration_->Entry().SetCode(code);
    const std::u16string name = master->GetTag(ov::tag::HNAME);
    codePicker_->Edit()->setText(QString::fromStdU16String(code));
    namePicker_->Edit()->setText(QString::fromStdU16String(name));
    setWindowTitle(
        QStringLiteral("O차트 %1(%2)").arg(QString::fromStdU16String(name), QString::fromStdU16String(code)));
    RequestBars(true);
    // A stock picked among the list's tiles (or in this window) shows its chart in front; the
    // same stock asked again (after a relay login) leaves the window where it is.
    if (changed && services_.listViewMode && services_.listViewMode() == 0) {
        raise();
        activateWindow();
    }
    RepaintPanes();
    update();
}

void CPopOVChart::RequestBars(bool withDrawings)
{
    ov::Packet request = MakeChartRequest(model_->Code(), model_->Period(), model_->ChartId());
    if (withDrawings) {
        request.AddTagInt64(ov::tag::MBRDATA, 1);
        drawingsAsked_.push_back(model_->Code());
        // A server that never answers must not make the list grow without end.
        if (drawingsAsked_.size() > 16)
            drawingsAsked_.pop_front();
    }
    model_->Host().SendToRelay(request);
}

void CPopOVChart::TakePacket(int kind, const ov::Packet& p)
{
    if (kind == static_cast<int>(ov::kind::kChartData)) {
        // An answer for a stock the window has left meanwhile is not this stock's bars.
        const std::u16string code = p.GetTag(ov::tag::STKCD);
        if (!code.empty() && code != model_->Code())
            return;
        const std::u16string tm = p.GetTag(ov::tag::TM);
        model_->SetChartData(p.GetTag(ov::tag::DATA), p.GetTag(ov::tag::CPKT), std::string(tm.begin(), tm.end()));
        AfterLoad();
    } else if (kind == static_cast<int>(ov::kind::kChartDrawings)) {
        LoadDrawings(p);
    } else if (kind == static_cast<int>(ov::kind::kQuote)) {
        ApplyTrade(p);
    }
}

void CPopOVChart::AfterLoad()
{
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        // The loaded days give the recommended lines the O chart starts on.
        s.CalcRecommendedLines();
        oChart_->targetPct = s.recTargetPct;
        oChart_->stopPct = s.recStopPct;
        oChart_->period = model_->Period();
    }
    oChart_->SetLineEdits(0);
    OnDataLoaded();
}

void CPopOVChart::ApplyTrade(const ov::Packet& p)
{
    if (p.GetTag(ov::tag::STKCD) != model_->Code())
        return;
    const int before = model_->LastPrice();
    int bars = 0, visible = 0;
    model_->OnQuote(ov::CPKT(&p));
    if (model_->ApplyQuote(true) == 0) {
        // The bars no longer fit the day (a new trading day): ask for them again.
        RequestBars(false);
        return;
    }
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        bars = s.GetTickCount();
        visible = s.viewEnd - s.viewStart;
    }
    // A price that did not move repaints only the header band; a day chart showing many bars
    // waits for the next load or scroll.
    const std::string period = model_->Period();
    const bool moved = model_->LastPrice() != before;
    const bool weekOrMonth = period == "J" || period == "M";
    const bool busy = candlePane->Measuring() || lowerPane->Measuring() || tool_ == kMultiBuy;
    if (moved && !weekOrMonth && !busy && (period != "D" || visible < 150) && bars > 0)
        panesDue_ = true;
    tradePaints_.Request();
}

void CPopOVChart::PaintTrades()
{
    if (panesDue_)
        RepaintPanes();
    panesDue_ = false;
    const QRect client = ClientRect();
    update(QRect(client.left(), client.top() + kTitleHeight, client.width(), kHeaderHeight));
}

void CPopOVChart::SaveDrawings()
{
    const std::u16string code = model_->Code();
    // Nothing was drawn for no stock, and lines never loaded would overwrite the stored ones.
    if (code == u"000000" || !drawingsKnown_)
        return;
    ov::Packet save(ov::kind::kChartDrawings);
    save.AddTag(ov::tag::SHCODE, code);
    const std::vector<ChartLine>* lists[3] = {&candlePane->chartLines, &lowerPane->chartLines, &oChart_->chartLines};
    for (int i = 0; i < 3; ++i)
        save.AddTag(kPaneTags[i], LinesStorageText(*lists[i]));
    for (int i = 0; i < 5; ++i)
        save.AddTagInt64(kMaTags[i], maButtons[i]->GetCheck() ? 1 : 0);
    if (!services_.sendSave) {
        model_->Host().SendToRelay(save);
        return;
    }
    if (services_.sendSave(save))
        return;
    // The lines stay on screen but are not kept: the user should know.
    const std::string code8(code.begin(), code.end());
    kLog.warn("chart drawings of %s not saved: no connection to the relay server", code8.c_str());
    if (services_.log)
        services_.log(0, u"차트 그림을 저장하지 못했습니다 (" + code + u")");
}

void CPopOVChart::LoadDrawings(const ov::Packet& p)
{
    if (p.GetGBN() != ov::kind::kChartDrawings)
        return;
    // Only the answer to this stock's request: a late one for the stock before would put its
    // lines on this one, and one not asked for would add to them.
    if (drawingsAsked_.empty())
        return;
    const std::u16string asked = std::move(drawingsAsked_.front());
    drawingsAsked_.pop_front();
    const std::u16string code = p.GetTag(ov::tag::SHCODE);
    if (asked != model_->Code() || (!code.empty() && code != asked))
        return;
    COVBaseChart* panes[3] = {candlePane, lowerPane, oChart_};
    for (int i = 0; i < 3; ++i)
        panes[i]->chartLines = LinesFromStorage(p.GetTag(kPaneTags[i]));
    ov::CChartSeries& s = model_->Series();
    {
        std::scoped_lock hold(s);
        bool* shown[5] = {&s.showMa5, &s.showMa10, &s.showMa20, &s.showMa60, &s.showMa120};
        for (int i = 0; i < 5; ++i) {
            // An average the answer does not name keeps its switch.
            const std::int64_t v = p.GetTagInt64(kMaTags[i], -1);
            if (v < 0)
                continue;
            *shown[i] = v == 1;
            maButtons[i]->SetCheck(v == 1);
        }
        s.viewEnd = std::min(s.viewEnd, s.GetTickCount());
        s.SetViewRange(s.viewEnd, s.viewStart);
    }
    drawingsKnown_ = true;
    RepaintPanes();
}

void CPopOVChart::Exit()
{
    SaveDrawings();
    int shown = 0;
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        shown = s.viewEnd - s.viewStart;
    }
    if (services_.setConfig && shown >= 5)
        services_.setConfig("PopChartDisplayCount", QString::number(shown).toStdU16String());
    if (services_.saveConfig)
        services_.saveConfig();
    // The engine reads config.dat again, so it works with what was just written.
    if (services_.toEngine) {
        ov::Packet load(ov::kind::kSettings);
        load.AddTag(ov::tag::CMD, u"LOAD");
        services_.toEngine(load);
    }
    close();
}

void CPopOVChart::SetTool(int tool)
{
    tool_ = tool;
    static constexpr int kToolIds[6] = {kPointer, kHorizontal, kSegment, kVertical, kClear, kMultiBuy};
    for (int i = 0; i < 6; ++i)
        if (toolButtons_[i] && kToolIds[i] != kClear)
            toolButtons_[i]->SetToggle(kToolIds[i] == tool ? 1 : 0);
    candlePane->measureWithMouse = lowerPane->measureWithMouse = tool == kSegment;
    // The guides in the tool's colour: grey for the pointer, red for the multi-buy line, blue for
    // the horizontal and vertical lines; a drawing tool shows its own cursor over the plots.
    const QColor guide = tool == kMultiBuy ? QColor(207, 0, 0) : tool == kPointer ? kGrey : QColor(0, 0, 184);
    crossV->color = crossH->color = guide;
    crossV->update();
    crossH->update();
    for (COVBaseChart* pane : {static_cast<COVBaseChart*>(candlePane), lowerPane}) {
        if (tool == kPointer)
            pane->setCursor(Qt::ArrowCursor);
        else
            pane->setCursor(ToolCursor());
    }
    toolCursor_ = candlePane->cursor();
    // The next tick shows what the tool shows; nothing of the tool before stays.
    HideGuides();
    ClearTips();
    barTip->SetTipText({});
    PlaceGuides();
}

void CPopOVChart::PressOnOChart(QPoint local)
{
    if (!oChart_->Layout().plot.Contains(local))
        return;
    const double value = oChart_->PercentAtClient(local.y());
    if (value > 0) {
        oChart_->targetPct = value;
        targetFollow_ = !targetFollow_;
    } else if (value < 0) {
        oChart_->stopPct = value;
        stopFollow_ = !stopFollow_;
    } else {
        return;
    }
    if (!targetFollow_ && !stopFollow_)
        oChart_->ClearTrial();
    oChart_->InvalidateChart();
    oChart_->SetLineEdits(0);
}

void CPopOVChart::TrackOChart(QPoint local)
{
    const Box& plot = oChart_->Layout().plot;
    if (!plot.Contains(local)) {
        ForgetCursor();
        return;
    }
    // Over the O chart only the horizontal guide and the percent beside the axis.
    crossV->Hide();
    dateTip->SetTipText({});
    barTip->SetTipText({});
    const double p = oChart_->PercentAtClient(local.y());
    const QPoint at = oChart_->mapTo(this, local);
    crossH->ShowAt(crossH->x, at.y());
    valueTip->setGeometry(oChart_->x() + plot.right + 2, at.y() - 7, 55, 15);
    valueTip->SetTipText(Fixed(p, 1) + QStringLiteral("％"));
    valueTip->raise();
    if (p == lastPercent_)
        return;
    if ((targetFollow_ && p > 0) || (stopFollow_ && p < 0)) {
        oChart_->RecountHits(p);
        oChart_->SetLineEdits(p);
    }
    lastPercent_ = p;
}

void CPopOVChart::CommitTarget()
{
    oChart_->targetPct = std::clamp(COVChartOV::TypedPercent(oChart_->targetEdit), 0.0, 30.0);
    // A typed value is the user's decision: that line stops following the mouse.
    targetFollow_ = false;
    if (!stopFollow_)
        oChart_->ClearTrial();
    oChart_->InvalidateChart();
    oChart_->SetLineEdits(0);
}

void CPopOVChart::CommitStop()
{
    double v = COVChartOV::TypedPercent(oChart_->stopEdit);
    if (v > 0)
        v = -v;
    oChart_->stopPct = std::max(v, -30.0);
    stopFollow_ = false;
    if (!targetFollow_)
        oChart_->ClearTrial();
    oChart_->InvalidateChart();
    oChart_->SetLineEdits(0);
}

void CPopOVChart::ApplyCountEdit()
{
    bool ok = false;
    const int n = countEdit_->text().remove(u',').trimmed().toInt(&ok);
    if (!ok || n < 1)
        return;
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        s.SetViewRange(s.viewStart + n, s.viewStart);
        model_->viewEndSetting = s.viewEnd;
        model_->viewStartSetting = s.viewStart;
        s.CalcRecommendedLines();
        scrollPos = SyncViewControls(s, model_->viewStartSetting, zoomSlider, scrollBar);
    }
    RepaintPanes();
}

std::pair<int, int> CPopOVChart::DragView(int from, int to, int span, int count) const
{
    constexpr int kShortDrag = 20;
    if (from == to || (from < to && span < kShortDrag))
        return {count, 0};
    const int newer = std::min(from, to), older = std::max(from, to);
    return {std::min(older + 1, count), std::max(newer, 0)};
}

void CPopOVChart::ViewZoomed()
{
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        s.CalcRecommendedLines();
    }
    oChart_->SetLineEdits(0);
}

void CPopOVChart::OnOwnCommand(int id)
{
    switch (id) {
    case kExit:
        Exit();
        return;
    case kMax:
        // The button shows its new state already: pressed maximises, released restores.
        if (titleButtons_[1]->toggleState)
            showMaximized();
        else
            showNormal();
        return;
    case kMin:
        showMinimized();
        return;
    case kPin:
        return;
    case kClear:
        candlePane->chartLines.clear();
        lowerPane->chartLines.clear();
        drawingsKnown_ = true;
        RepaintPanes();
        return;
    default:
        SetTool(id);
    }
}

void CPopOVChart::AddLine(COVBaseChart* pane, ChartLine line)
{
    pane->chartLines.push_back(std::move(line));
    drawingsKnown_ = true;
    RefreshLadder();
    pane->InvalidateChart();
}

bool CPopOVChart::PressOnPane(COVBaseChart* pane, QPoint windowPoint)
{
    if (tool_ == kPointer)
        return COVChartWnd::PressOnPane(pane, windowPoint);
    if (!PlotOf(pane).contains(windowPoint))
        return false;
    const QPoint local = pane->mapFrom(this, windowPoint);
    ChartLine line;
    const std::string period = model_->Period();
    line.x = std::u16string(1, static_cast<char16_t>(period.empty() ? u'D' : period[0]));
    switch (tool_) {
    case kHorizontal:
        line.type = u'H';
        line.price1 = pane->ValueAtPoint(local.x(), local.y());
        AddLine(pane, std::move(line));
        break;
    case kMultiBuy: {
        if (pane != candlePane)
            break;
        // One multi-buy line at a time: the new one takes the first one's place.
        line.type = u'M';
        line.price1 = pane->ValueAtPoint(local.x(), local.y());
        auto& lines = pane->chartLines;
        if (auto it = std::find_if(lines.begin(), lines.end(), [](const ChartLine& l) { return l.type == u'M'; });
            it != lines.end())
            lines.erase(it);
        AddLine(pane, std::move(line));
        SetTool(kPointer);
        break;
    }
    case kVertical: {
        ov::CChartSeries& s = model_->Series();
        {
            std::scoped_lock hold(s);
            const ov::TICK* bar = candlePane->TickAtX(candlePane->mapFrom(this, windowPoint).x());
            if (!bar)
                break;
            line.type = u'V';
            line.date1 = bar->date;
            line.time1 = bar->time;
        }
        AddLine(lowerPane, line);
        AddLine(candlePane, std::move(line));
        break;
    }
    default:
        // The segment: the pane's measuring line follows the mouse until the release.
        break;
    }
    return false;
}

void CPopOVChart::EndSegment(COVBaseChart* pane)
{
    const QPoint a = pane->MeasureAnchor(), b = pane->MeasureLast();
    pane->EndMeasure();
    if (b.x() < 0)
        return;
    ChartLine line;
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        const ov::TICK* first = pane->TickAtX(a.x());
        const ov::TICK* second = pane->TickAtX(b.x());
        // A segment needs a bar under each end.
        if (!first || !second)
            return;
        const std::string period = model_->Period();
        line.type = u'L';
        line.x = std::u16string(1, static_cast<char16_t>(period.empty() ? u'D' : period[0]));
        line.price1 = pane->ValueAtPoint(a.x(), a.y());
        line.date1 = first->date;
        line.time1 = first->time;
        line.price2 = pane->ValueAtPoint(b.x(), b.y());
        line.date2 = second->date;
        line.time2 = second->time;
    }
    AddLine(pane, std::move(line));
}

COVBaseChart* CPopOVChart::PaneUnderCursor() const
{
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (PlotOf(candlePane).contains(at))
        return candlePane;
    if (PlotOf(lowerPane).contains(at))
        return lowerPane;
    return nullptr;
}

bool CPopOVChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == oChart_) {
        if (event->type() == QEvent::MouseButtonPress && tool_ == kPointer &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            PressOnOChart(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseMove && tool_ == kPointer)
            TrackOChart(static_cast<QMouseEvent*>(event)->position().toPoint());
        return COVChartWnd::eventFilter(watched, event);
    }
    auto* pane = dynamic_cast<COVBaseChart*>(watched);
    if (pane && (pane == candlePane || pane == lowerPane)) {
        if (event->type() == QEvent::MouseButtonPress) {
            setFocus(Qt::MouseFocusReason);
            // A drawing tool works on the plots only: a press on an axis or the dates does nothing
            // (no segment starts there).
            if (tool_ != kPointer &&
                !PlotOf(pane).contains(pane->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint())))
                return true;
        }
        if (event->type() == QEvent::MouseMove && tool_ != kPointer) {
            // The tool's cursor over the plots, the arrow over the axis and the dates.
            const bool onPlot =
                PlotOf(pane).contains(pane->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
            const QCursor wanted = onPlot ? toolCursor_ : QCursor(Qt::ArrowCursor);
            if (pane->cursor().shape() != wanted.shape())
                pane->setCursor(wanted);
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && tool_ != kPointer) {
            SetTool(kPointer);
            RepaintPanes();
        } else if (event->type() == QEvent::MouseButtonRelease && tool_ == kSegment && pane->Measuring() &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            EndSegment(pane);
        }
    }
    return COVChartWnd::eventFilter(watched, event);
}

void CPopOVChart::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        // The newest line of the pane under the mouse goes.
        if (COVBaseChart* pane = PaneUnderCursor(); pane && !pane->chartLines.empty()) {
            pane->chartLines.pop_back();
            drawingsKnown_ = true;
            pane->InvalidateChart();
        }
        return;
    }
    COVChartWnd::keyPressEvent(e);
}

void CPopOVChart::RecalcLayout()
{
    // Not before the constructor made the last of the children.
    if (!countEdit_)
        return;
    // Everything inside the frame, from the client's corner (L, T) to (R, B), both exclusive.
    const QRect client = ClientRect();
    const int L = client.left(), T = client.top(), R = L + client.width(), B = T + client.height();
    const int headerLeft = L + 5, headerTop = T + kTitleHeight, headerRight = R - 20;
    // EXIT, MAX and MIN from the right edge along the top, PIN left of MIN.
    int right = R;
    for (int i = 0; i < 4; ++i) {
        right -= titleButtons_[i]->width();
        titleButtons_[i]->move(right, T + (i == 3 ? 1 : 0));
    }
    codePicker_->setGeometry(L + 5, T + 30, 97, 20);
    namePicker_->setGeometry(L + 110, T + 30, 117, 20);
    for (int i = 0; i < 4; ++i)
        periodButtons[i]->move(headerLeft + 230 + 26 * i, headerTop + 3);
    minuteCombo->move(headerLeft + 338, headerTop + 5);
    const int toolX[6] = {419, 446, 473, 500, 527, 557};
    for (int i = 0; i < 6; ++i)
        toolButtons_[i]->move(headerLeft + toolX[i], headerTop + 3);
    for (int i = 0; i < 5; ++i)
        maButtons[i]->move(headerRight - 15 * (5 - i), headerTop + 5);
    // Its right edge where a 40-px field's would be.
    countEdit_->move(headerRight - 135 - kCountEditWidth, headerTop + 5);
    grip_->move(R - 14, B - 14);
    grip_->raise();

    const QRect area(headerLeft, headerTop + kHeaderHeight, std::max(0, client.width() - 25),
                     std::max(0, client.height() - 20 - kTitleHeight - kHeaderHeight));
    const double candleShare = candleRatio_ > 0 ? candleRatio_ : 0.55;
    const double volumeShare = volumeRatio_ > 0 ? volumeRatio_ : 0.15;
    const int candleH = static_cast<int>(area.height() * candleShare);
    const int volumeH = static_cast<int>(area.height() * volumeShare);
    candlePane->setGeometry(area.left(), area.top(), area.width(), candleH);
    splitter->area = area;
    splitter->setGeometry(area.left(), area.top() + candleH, area.width(), 3);
    const int volumeTop = area.top() + candleH + 3;
    lowerPane->setGeometry(area.left(), volumeTop, area.width(), volumeH);
    splitter2_->area = area;
    splitter2_->setGeometry(area.left(), volumeTop + volumeH, area.width(), 3);
    const int oTop = volumeTop + volumeH + 3;
    oChart_->setGeometry(area.left(), oTop, area.width(), std::max(0, area.bottom() + 1 - oTop));
    splitY = area.top() + candleH;
    const int plotsRight = area.right() + 1 - candlePane->axisWidth;
    scrollBar->setGeometry(L, B - 20, std::max(0, plotsRight - L), 20);
    zoomSlider->setGeometry(plotsRight, B - 20, area.right() + 1 - plotsRight, 20);
    pctSlider_->setGeometry(area.right() + 1, oTop + oChart_->headerHeight, 20,
                            std::max(0, area.bottom() + 1 - oTop - oChart_->headerHeight));
    const int guideBottom = volumeTop + volumeH;
    dragMarker->y = area.top();
    crossH->x = area.left();
    PlaceGuides();
    crossH->setGeometry(area.left(), crossH->y, std::max(1, plotsRight - area.left()), 1);
    dragMarker->setGeometry(dragMarker->x, area.top(), 2, std::max(1, guideBottom - area.top()));
    RepaintPanes();
}

void CPopOVChart::RepaintPanes()
{
    RefreshLadder();
    COVChartWnd::RepaintPanes();
    if (!countEdit_)
        return;
    oChart_->CalcLayout();
    oChart_->InvalidateChart();
    // Edit 131 and the bar count beside it follow the view, unless the user is typing there.
    int shown = 0;
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        shown = std::max(0, std::min(s.viewEnd, s.GetTickCount()) - s.viewStart);
    }
    if (!countEdit_->hasFocus())
        countEdit_->setText(QLocale(QLocale::English, QLocale::UnitedStates).toString(shown));
    update(CountBox().adjusted(-1, -1, 1, 1));
}

QRect CPopOVChart::CountBox() const
{
    const QRect frame = countEdit_->geometry().adjusted(-1, -1, 0, 0);
    return QRect(frame.right() + 3, frame.top(), frame.width() + 30, frame.height());
}

void CPopOVChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame is painted with the client: the window has no other non-client area.
    const QRect client = ClientRect();
    ov::DrawFrameBorder(p, rect(), kFrameX, kFrameY);
    p.fillRect(client, colors::kBackground);
    p.fillRect(QRect(client.left(), client.top(), client.width(), kTitleHeight), kTitle);
    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    p.setFont(font);
    p.drawPixmap(client.topLeft(), logo_);
    p.setPen(kGrey);
    for (const QWidget* field : {static_cast<const QWidget*>(codePicker_), static_cast<const QWidget*>(namePicker_),
                                 static_cast<const QWidget*>(countEdit_)})
        p.drawRect(field->geometry().adjusted(-1, -1, 0, 0));
    // "/count": all the bars there are, beside the shown count.
    int bars = 0;
    {
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        bars = s.GetTickCount();
    }
    p.setPen(ov::colors::kEven);
    p.drawText(CountBox(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("/%1").arg(bars));
    // The band under the controls: the stock's name, its quote, volume and volume ratio.
    const auto stock = model_->StockRecord();
    if (stock) {
        const QRect band(client.left() + 5, client.top() + kTitleHeight + 28, client.width() - 25, 22);
        p.fillRect(band, kBand);
        p.setPen(kGrey);
        p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
        int x = band.left() + 10;
        auto draw = [&](const QString& text, const QColor& color, int gap) {
            p.setPen(color);
            p.drawText(QRect(x, band.top(), 1000, band.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += p.fontMetrics().horizontalAdvance(text) + gap;
        };
        draw(QString::fromStdU16String(stock->GetTag(ov::tag::HNAME)), ov::colors::kEven, 16);
        for (const HeaderPart& part : HeaderTexts(model_->Quote(), stock->GetTagInt64(ov::tag::JNILVOL, 0)))
            draw(part.text, part.color, 15);
    }
}

QRect CPopOVChart::ClientRect() const
{
    return contentsRect();
}

void CPopOVChart::resizeEvent(QResizeEvent* e)
{
    COVChartWnd::resizeEvent(e);
    // Of the sizing frame only its inner 3 pixels stay part of the window.
    ov::ApplySizableFrameRegion(*this, kFrameX, kFrameY);
    // The next pop-out opens at this size (a maximised or minimised window keeps the old one).
    if (isVisible() && !isMinimized() && !isMaximized() && width() > 100 && height() > 100 && services_.setConfig) {
        const QRect g = geometry();
        services_.setConfig(
            "PopChartSize",
            QStringLiteral("%1,%2,%3,%4").arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height()).toStdU16String());
    }
}

void CPopOVChart::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && !isMaximized()) {
        // The frame's edges and corners size the window, the title strip moves it.
        const Qt::Edges edges =
            ov::CBasePopWnd::EdgesOfHitCode(ov::CBasePopWnd::HitTestResizeBorder(rect(), at, kFrameX, kFrameY));
        if (edges) {
            if (windowHandle())
                windowHandle()->startSystemResize(edges);
            return;
        }
        const QRect client = ClientRect();
        if (client.contains(at) && at.y() < client.top() + kTitleHeight)
            moveFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    COVChartWnd::mousePressEvent(e);
}

void CPopOVChart::mouseMoveEvent(QMouseEvent* e)
{
    if (moveFrom_.x() >= 0 && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - moveFrom_);
    // The size cursor of the frame's edge under the mouse; the arrow over the client's background.
    const int code = ov::CBasePopWnd::HitTestResizeBorder(rect(), e->position().toPoint(), kFrameX, kFrameY);
    if (ov::CBasePopWnd::EdgesOfHitCode(code))
        setCursor(ov::SizingCursor(code));
    else
        unsetCursor();
    COVChartWnd::mouseMoveEvent(e);
}

void CPopOVChart::changeEvent(QEvent* e)
{
    // The frame is painted again when the window is activated or deactivated.
    if (e->type() == QEvent::ActivationChange)
        update(QRegion(rect()).subtracted(QRegion(ClientRect())));
    COVChartWnd::changeEvent(e);
}

void CPopOVChart::mouseReleaseEvent(QMouseEvent* e)
{
    moveFrom_ = {-1, -1};
    COVChartWnd::mouseReleaseEvent(e);
}

ovp::LRESULT CPopOVChart::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmPopoutPacket>([this](ovp::WPARAM kind, std::unique_ptr<ov::Packet> p) {
            if (p)
                TakePacket(static_cast<int>(kind), *p);
        })
        .On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> m) {
            if (m)
                SelectStock(m->master);
        })
        .On<Command>([this, msg, wParam, lParam](ovp::WPARAM id, ovp::LPARAM) {
            if ((id >= kPointer && id <= kClear) || id >= kExit)
                OnOwnCommand(static_cast<int>(id));
            else
                COVChartWnd::WindowProc(msg, wParam, lParam);
        })
        .On<SplitterMoved>([this](ovp::WPARAM, ovp::LPARAM) {
            const QRect client = ClientRect();
            const QRect area(client.left() + 5, client.top() + kTitleHeight + kHeaderHeight, client.width() - 25,
                             client.height() - 20 - kTitleHeight - kHeaderHeight);
            if (area.height() > 0) {
                candleRatio_ = static_cast<double>(splitter->y() - area.top()) / area.height();
                volumeRatio_ = static_cast<double>(splitter2_->y() - splitter->y() - 3) / area.height();
                if (volumeRatio_ <= 0)
                    volumeRatio_ = 0.01;
            }
            RecalcLayout();
        })
        .Or([&] { return COVChartWnd::WindowProc(msg, wParam, lParam); });
}

}  // namespace ovui::charts
