// The main view's commands with every real program under Xvfb: the band's "관" adds the book's
// stock to the selected watch-list group at ovsim's relay, and a new login gives the list back.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

// The band's three round buttons ("관", "알", "종": 21 x 19, 24 px apart, unchecked in their
// sand colour) on the screen, wherever the window manager put the frame: the centre of "관";
// null when not on screen.
QPoint FindWatchButton(const QImage& screen)
{
    const QColor sand(212, 190, 144);
    const auto runAt = [&](int x, int y) {
        int n = 0;
        while (x + n < screen.width() && screen.pixelColor(x + n, y) == sand)
            ++n;
        return n;
    };
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x + 48 < screen.width(); ++x)
            if (runAt(x, y) >= 12 && (x == 0 || screen.pixelColor(x - 1, y) != sand) && runAt(x + 24, y) >= 12 &&
                runAt(x + 48, y) >= 12)
                return QPoint(x + runAt(x, y) / 2, y + 6);
    return {};
}

class ViewCommands : public LoggedInChain {
protected:
    QImage Grab(const Xvfb& x, const std::string& name)
    {
        const fs::path file = ScreenshotFile(name);
        QProcess import;
        import.start("import", {"-display", x.Display(), "-window", "root", QString::fromStdString(file.string())});
        import.waitForFinished(20000);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    }
    static void Click(const Xvfb& x, QPoint at)
    {
        QProcess click;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        click.setProcessEnvironment(env);
        click.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        click.waitForFinished(10000);
    }
};

// "관" on the default stock: one 3009 with the group's whole new code list, "관" checked after
// it (a second click removes it again, a third adds it back), and the next login's list from the
// relay names the stock.
TEST_F(ViewCommands, AWatchListAddFromTheBandSurvivesANewLogin)
{
    Xvfb x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    {
        auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
        // The snapshot made the default stock the book's.
        ASSERT_TRUE(ov2->WaitSaid("stock 005930 current", 90s)) << ov2->Log();
        QPoint button;
        ASSERT_TRUE(WaitUntil([&] { return !(button = FindWatchButton(Grab(x, "band.png"))).isNull(); }, 30s))
            << "the band's round buttons are not on the screen";
        Click(x, button);
        ASSERT_TRUE(WaitUiKind(3009, 1, 30s)) << ov2->Log();
        const auto sent = UiPackets();
        EXPECT_EQ(sent[Find(sent, 3009)].text,
                  "<PKT><GBN>3009</GBN><SHCODES>005930,</SHCODES><SEQ>0</SEQ><GRP>관심종목</GRP></PKT>");
        // "관" follows the list: checked now, so the button no longer shows its sand colour.
        EXPECT_TRUE(WaitUntil([&] { return FindWatchButton(Grab(x, "band-checked.png")).isNull(); }, 20s));
    }
    EndStartedEngines();
    const int before = UiPackets().front().session;
    auto again = StartOv2();
    const auto named = [&] {
        const auto packets = UiPackets();
        if (packets.empty() || packets.front().session == before)
            return false;
        for (const auto& r : packets)
            if (RelayServer::Kind(r.text) == 3014 && RelayServer::Tag(r.text, "IDX") == "3009")
                return RelayServer::Tag(r.text, "SHCODES").value_or("").find("005930") != std::string::npos;
        return false;
    };
    EXPECT_TRUE(WaitUntil(named, 90s)) << again->Log();
    const auto all = relay->Packets();
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [](const Received& r) { return RelayServer::Kind(r.text) == 3009; }), 1);
}

}  // namespace
