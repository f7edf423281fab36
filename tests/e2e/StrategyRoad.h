#pragma once
// The strategy roads' fixture: OV2 with every real program on a display of the test's own, logged
// in, its book showing the default stock; the buy panel's buttons open the strategy popups, which
// are cancelled with Escape or confirmed with Return. The held road adds the demo's holding.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace e2e::strategy {

class StrategyRoad : public LoggedInChain {
protected:
    void PrepareBroker() override
    {
        OpenDesk();
        orderable = std::make_unique<SimOrderableQuantity>(*script);
        settings = " WON=1000000";
    }

    // OV2 on a display of the test's own, logged in, its book showing the default stock.
    std::unique_ptr<Ov2> Start()
    {
        xvfb = std::make_unique<Xvfb>();
        EXPECT_TRUE(xvfb->Ready()) << "Xvfb did not start";
        desktop = std::make_unique<Desktop>(xvfb->Display());
        auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb->Display()}});
        EXPECT_TRUE(ov2->WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return !(window = desktop->MainWindow()).isEmpty(); }, 30s));
        // The relay's notice, in its modal box, closed with Escape as a user closes it.
        EXPECT_TRUE(ov2->WaitSaid("notice shown: ", 60s)) << ov2->Log();
        desktop->Xdo({"key", "Escape"});
        // The book's best ask (row 19 of 40, price column from 142 to 204) once the book shows.
        EXPECT_TRUE(WaitUntil([&] { return Ink(Desktop::Book(142, 371), Desktop::Book(204, 389)) > 20; }, 40s))
            << "the book shows no asks\n"
            << ov2->Log();
        return ov2;
    }
    int Ink(const QStringList& from, const QStringList& to)
    {
        return Desktop::Ink(desktop->Shot(window, ScreenshotFile("strategy-road-main.png")), from, to);
    }
    // The buy panel's automatic-trading row ("10,000 ~ 9,900", "0/100주"): empty until the list
    // has the book's stock.
    int AutoRowInk() { return Ink(Desktop::Panel(73, 320), Desktop::Panel(339, 336)); }

    // The buy panel's rows of the book's stock: holding, strategy, automatic and close-price trade.
    int HoldingInk() { return Ink(Desktop::Panel(73, 230), Desktop::Panel(133, 249)); }
    int StrategyRowInk() { return Ink(Desktop::Panel(73, 262), Desktop::Panel(339, 278)); }
    int CloseRowInk() { return Ink(Desktop::Panel(73, 348), Desktop::Panel(339, 364)); }

    // A button of the buy panel pressed ("자동매수" by default): the popup that opened, or empty.
    QString OpenPopup(const QStringList& button = Desktop::Panel(185, 207))
    {
        EXPECT_TRUE(desktop->Click(window, button));
        QString popup;
        if (!WaitUntil([&] { return !(popup = desktop->Popup()).isEmpty(); }, 40s)) {
            desktop->Shot("root", ScreenshotFile("strategy-road-no-popup.png"));
            ADD_FAILURE() << "no popup";
        }
        return popup;
    }
    // A button's popup cancelled with Escape, then opened again, pictured and confirmed with Return.
    void CancelThenConfirm(const QStringList& button, const std::string& picture)
    {
        Close(OpenPopup(button), "Escape");
        const QString popup = OpenPopup(button);
        desktop->Shot(popup, ScreenshotFile(picture));
        Close(popup, "Return");
    }
    // Closes the popup with a key: Escape cancels, Return confirms.
    void Close(const QString& popup, const char* key)
    {
        EXPECT_TRUE(desktop->Keys(popup, {key}));
        EXPECT_TRUE(WaitUntil([&] { return desktop->Popup().isEmpty(); }, 20s)) << "the popup stays";
        desktop->Shot("root", ScreenshotFile(std::string("strategy-road-after-") + key + ".png"));
    }

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Desktop> desktop;
    QString window;
};

// The demo's holding of the book's stock, with its stored sell strategy (target 3 %, stop -3 %).
class HeldStrategyRoad : public StrategyRoad {
protected:
    void PrepareBroker() override
    {
        StrategyRoad::PrepareBroker();
        desk->Hold("005930", 35, 72000);
    }
    // OV2 with the holding shown in the buy panel.
    std::unique_ptr<Ov2> StartHeld()
    {
        auto ov2 = Start();
        EXPECT_TRUE(WaitUntil([&] { return HoldingInk() > 15; }, 40s)) << "no holding in the buy panel\n" << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return StrategyRowInk() > 15; }, 20s)) << "no strategy row\n" << ov2->Log();
        return ov2;
    }
};

}  // namespace e2e::strategy
