// The start-up benchmark's baseline: a one-window Qt Widgets program of the same size as OV2's
// main window, drawing a line of Korean text, that says "first paint" on its standard error when its
// window is first painted and then waits in its loop until it is ended.
#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !said_) {
            said_ = true;
            std::fprintf(stderr, "first paint\n");
            std::fflush(stderr);
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool said_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QString::fromUtf8("삼성전자 70,000 ▲ 1,200 +1.74%"));
    window.resize(1280, 1000);
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
