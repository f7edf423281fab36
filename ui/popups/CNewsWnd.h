#pragma once
// The news panel: the news of the current stock (box 101 "종목뉴스") or of the whole market (102
// "전체뉴스"), fetched page by page from the news web server, their titles in an owner-drawn list
// under the body of the chosen one. The balance pane holds one (its news tab); each floating news
// window holds another in pop-out mode, where two stock pickers choose the stock.
//
// The body is shown as text in a web page with no script bridge: every '&', '<', '>' of it as an
// entity, each line break as "<br>". GUI thread only; others post it UmNewsRequest or
// UM_SELECT_STOCK.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QScrollBar>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/net/HttpClient.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"
#include "ui/core/slots/NewsPanel.h"
#include "ui/popups/NewsFeed.h"

namespace ov {
class CBitButton;
class COVCheckbox;
class CMySplitter;
namespace picker {
class CPickerOwner;
class CStkWnd;
}  // namespace picker
}  // namespace ov
namespace ovp {
class HtmlPanel;
}

namespace ovui {

class CNewsWnd;

// The title list: 25-px rows from the scroll position, the chosen row on a pale green, each title
// with its time on the right; a scroll bar along the right edge whose range is set after each paint.
class CMyListCtrl : public ovp::WidgetWindow {
public:
    static constexpr int kRowHeight = 25;
    CMyListCtrl(CNewsWnd& owner, const NewsFeed& feed, QWidget* parent);

    int selected = 0;
    // Drawn below the records when a page could not be had ("" : none).
    QString notice;
    QScrollBar* ScrollBar() const { return bar_; }
    // The range's end after a paint: the record count less the rows that fit, at least 0.
    int RangeMax() const;
    // Empties the scroll range (a reload).
    void Reset();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // After a scroll to `position`: repaint, or at the range's end ask the owner for more.
    void Scrolled(int position);

    CNewsWnd& owner_;
    const NewsFeed& feed_;
    QScrollBar* bar_;
};

struct NewsHost {
    using StockPtr = std::shared_ptr<const ov::Packet>;
    QString server;                                            // the news web server ("http://host:port/")
    std::function<std::u16string()> currentCode;               // the data hub's current stock
    std::function<StockPtr(const std::u16string&)> findStock;  // the stock master
    std::function<std::vector<StockPtr>()> stocks;             // name-sorted, for the pickers
    std::function<std::vector<StockPtr>()> recentStocks;       // for the code picker's drop list
    std::function<void()> openFloating;                        // button 103: a new floating news window
    ovp::Hwnd mainWindow;
    bool browser = true;  // the body page in a web view (tests read BodyHtml instead)
};

class CNewsWnd : public ovp::WidgetWindow {
public:
    enum : int {
        kStockNews = 101,
        kAllNews = 102,
        kPopout = 103,
        kBrowser = 104,
        kList = 105,
        kCodePicker = 107,
        kNamePicker = 108,
    };
    static constexpr ovp::UINT UM_NEWS_SHOW_BODY = 11018;
    static constexpr ovp::UINT UM_NEWS_MORE = 11019;
    static constexpr int kTop = 29;

    CNewsWnd(NewsHost link, QWidget* parent);
    ~CNewsWnd() override;

    // One GET of a page: dt "N" the newest, else the page after that DT; reload empties the list.
    void RequestNews(const std::u16string& dt, bool reload);
    // The floating window's panel: pickers instead of the pop-out button.
    void SetPopupMode();
    // A stock chosen (by the view, the floating window or a picker): box 101's news follows it.
    void SelectStock(const std::shared_ptr<const ov::Packet>& stock);

    // What it shows (the window's own state; tests read it).
    const NewsFeed& Feed() const { return feed_; }
    CMyListCtrl& List() const { return *list_; }
    // The list's line about a page that could not be had ("" : none).
    QString Notice() const;
    QString BodyHtml() const { return body_; }
    bool StockNews() const;
    bool PopupMode() const { return popup_; }
    ov::picker::CStkWnd* CodePicker() const { return codePicker_; }
    ov::picker::CStkWnd* NamePicker() const { return namePicker_; }
    ov::COVCheckbox* Box(int id) const;
    QRect BodyRect() const { return bodyRect_; }
    double Ratio() const { return ratio_; }

    // The controls' commands (101, 102, 103), as a click gives them.
    void Command(int id);
    void ShowBody();
    void More();

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void Layout();
    void PlaceBody(const QRect& r);
    void MakeBrowser();
    void Finished(int generation, const ovp::HttpResponse& reply);

    NewsHost link_;
    NewsFeed feed_;
    ovp::HttpClient http_;
    ov::COVCheckbox* stockBox_ = nullptr;
    ov::COVCheckbox* allBox_ = nullptr;
    ov::CBitButton* popoutButton_ = nullptr;
    ov::CMySplitter* splitter_ = nullptr;
    CMyListCtrl* list_ = nullptr;
    ovp::HtmlPanel* browser_ = nullptr;
    bool browserLoaded_ = false;
    QRect bodyRect_;
    std::unique_ptr<ov::picker::CPickerOwner> pickerOwner_;
    ov::picker::CStkWnd* codePicker_ = nullptr;
    ov::picker::CStkWnd* namePicker_ = nullptr;
    QString body_;
    double ratio_ = -1;
    bool popup_ = false;
};

}  // namespace ovui
