#pragma once
// The training frame's top bar: the code and name pickers, the period's two dates, "SET", the
// five moving-average switches, the drawing tools and "§ 랜덤선택". Each command builds its packet
// on the stack and sends it to the frame: day-list requests as UM_SEND_SERVER, switches and tools
// as UM_PACKET 999. GUI thread only.
#include <array>
#include <memory>
#include <string>

#include <QDate>

#include "common/packet/Packet.h"
#include "common/ui/picker/StockPickerModel.h"
#include "platform/window/WidgetWindow.h"

namespace ov {
class CBitButton;
class COVCheckbox;
class COVDateTimeCtrl;
class CRoundButton;
namespace picker {
class CStkWnd;
}  // namespace picker
}  // namespace ov

namespace ovui::training {

class CTrainingTopBar : public ovp::WidgetWindow {
public:
    static constexpr int kHeight = 26;
    static constexpr int kStartDateId = 1003;
    static constexpr int kEndDateId = 1004;
    static constexpr int kSetId = 1005;
    static constexpr int kRandomId = 1006;
    static constexpr int kFirstAverageId = 126;  // 126..130: 5, 10, 20, 60, 120 days
    static constexpr int kZoomTool = 141;
    static constexpr int kHorizontalTool = 143;
    static constexpr int kTrendTool = 144;
    static constexpr int kVerticalTool = 145;
    static constexpr int kClearTool = 149;

    // `frame` receives the commands; `mainWindow` the pickers' drop-down state.
    CTrainingTopBar(QWidget* parent, ovp::Hwnd frame, ovp::Hwnd mainWindow = {});
    ~CTrainingTopBar() override;

    // The pickers' lists (the hub's sorted stocks and recent stocks).
    void SetStockLists(const ov::picker::StockList& sorted, const ov::picker::StockList& recent);
    // A reply's stock and period: the pickers show SHCODE and HNAME, SHCODE becomes the current
    // code; ST and ED longer than 7 characters set the dates.
    void SetFromReply(const ov::Packet& reply);

    // The five switches (5, 10, 20, 60, 120 days).
    std::array<bool, 5> Averages() const;
    void SetAverage(int k, bool on);
    int CurrentTool() const { return tool_; }
    const std::u16string& CurrentCode() const { return code_; }
    QDate StartDate() const;
    QDate EndDate() const;
    void SetDates(const QDate& start, const QDate& end);
    // The request "SET" sends.
    ov::Packet SetRequest() const;

    ov::picker::CStkWnd& CodePicker() const { return *codePicker_; }
    ov::picker::CStkWnd& NamePicker() const { return *namePicker_; }
    ov::CBitButton& ToolButton(int id) const;
    // Runs a command as a click on its control does.
    void OnCommand(int id);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void SendServer(const ov::Packet& p) const;
    void SendCommand(int cmd, int tool) const;
    void ShowStock(const std::u16string& code, const std::u16string& name);

    ovp::Hwnd frame_;
    std::unique_ptr<ov::picker::CStkWnd> codePicker_, namePicker_;
    std::unique_ptr<ov::COVDateTimeCtrl> start_, end_;
    std::unique_ptr<ov::CRoundButton> set_, random_;
    std::array<std::unique_ptr<ov::COVCheckbox>, 5> averages_;
    std::array<std::unique_ptr<ov::CBitButton>, 5> tools_;
    std::u16string code_ = u"000000";
    int tool_ = kZoomTool;
};

}  // namespace ovui::training
