// The start-up benchmark's baseline: a one-window Qt Widgets program of the same size as OV2's
// main window, drawing a line of Korean text, that says "first paint" on its standard error once its
// first frame is handed to the screen (after the pass that painted its text, as OV2 marks its own
// first frame), with the CPU it took to there as OV2 gives it, and then waits in its loop until it
// is ended.
#include <cstdio>

#include <QApplication>
#include <QLabel>

#include "platform/os/ProcessCpu.h"
#include "ui/app/AfterThisFrame.h"

namespace {

class Window : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLabel::paintEvent(e);
        if (painted_)
            return;
        painted_ = true;
        new ovui::AfterThisFrame(this, [] {
            std::fprintf(stderr, "first paint after %.3f ms of CPU\n", double(ovp::ProcessCpu().count()) / 1000.0);
            std::fflush(stderr);
        });
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window(QString::fromUtf8("삼성전자 70,000 ▲ 1,200 +1.74%"));
    window.resize(1280, 1000);
    window.show();
    return app.exec();
}
