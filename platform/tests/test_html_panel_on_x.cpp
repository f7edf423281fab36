// The HTML panel as OV2 uses it, on an X display whose server has no OpenGL (an Xvfb without its
// GLX extension, as a remote X server may be): the program prepared for pages before its
// application, the HTML library loaded with the first panel. Its page is drawn, and neither the
// start nor the page loaded the display's OpenGL driver; the programs it starts inherit nothing
// of that.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/shell/HtmlPanel.h"
#include "platform/testing/XvfbServer.h"
#include "platform/tests/QtEventWait.h"

// Chromium inside Qt WebEngine frees some objects through a base pointer of another size, which
// AddressSanitizer reports as a new/delete type mismatch in code that is not ours.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace {

// The shared objects this process has mapped, one path a line.
std::string MappedObjects()
{
    std::ifstream maps("/proc/self/maps");
    std::string line, all;
    while (std::getline(maps, line))
        if (const auto at = line.find('/'); at != std::string::npos && line.find(".so") != std::string::npos)
            all += line.substr(at) + '\n';
    return all;
}

TEST(HtmlPanelOnX, APageIsDrawnWithoutTheDisplaysOpenGl)
{
    // Nothing of OpenGL before the first page either.
    EXPECT_EQ(MappedObjects().find("/dri/"), std::string::npos);

    QWidget window;
    window.resize(320, 220);
    window.show();
    ovp::HtmlPanel* panel = ovp::HtmlPanel::make(ovp::HtmlPanel::Kind::Dialog, &window);
    ASSERT_NE(panel, nullptr) << "the HTML library did not load";
    panel->setGeometry(0, 0, 320, 220);
    panel->setHtml(QStringLiteral("<body style='margin:0;background:rgb(201,192,172)'></body>"));
    panel->show();
    QImage shot;
    EXPECT_TRUE(ServeEventsUntil(
        [&] {
            shot = panel->view()->grab().toImage();
            return shot.pixelColor(160, 110) == QColor(201, 192, 172);
        },
        60000, 2))
        << "the page was never drawn";

    const std::string mapped = MappedObjects();
    EXPECT_EQ(mapped.find("/dri/"), std::string::npos) << mapped;
    EXPECT_EQ(mapped.find("libLLVM"), std::string::npos) << mapped;
    // What kept OpenGL out of this program is not handed to the programs it starts.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"));
}

}  // namespace

int main(int argc, char** argv)
{
    const ovp::test::XvfbServer server(ovp::test::XvfbServer::Gl::None);
    const std::string& display = server.Display();
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Chromium's sandbox cannot start for root, who runs the tests in CI; no other flag, so the
    // web engine chooses its way to draw as it does in OV2.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // As OV2's main does.
    ovp::HtmlPanel::prepareApplication();
    QApplication app(argc, argv);
    ovp::HtmlPanel::applicationMade();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
