// The start-up benchmark's baseline: a one-window Qt Widgets program of the same size as OV2's
// main window, drawing a line of Korean text, that says "first paint" on its standard error when its
// window is first painted and then waits in its loop until it is ended. By default it says so as
// the paint event reaches the window, before the label lays out and draws its text (the fonts are
// not yet found then); with --mark-after-text it says so once the label has drawn it, as OV2 says
// so after its main view drew its own texts.
#include <cstdio>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {

// Said once, by whichever of the two marks is in use.
void SayFirstPaint()
{
    static bool said = false;
    if (std::exchange(said, true))
        return;
    std::fprintf(stderr, "first paint\n");
    std::fflush(stderr);
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            SayFirstPaint();
        return QObject::eventFilter(o, e);
    }
};

class TextDrawn : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLabel::paintEvent(e);
        SayFirstPaint();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool afterText = argc > 1 && std::strcmp(argv[1], "--mark-after-text") == 0;
    QApplication app(argc, argv);
    const QString text = QString::fromUtf8("삼성전자 70,000 ▲ 1,200 +1.74%");
    TextDrawn window(text);
    window.resize(1280, 1000);
    FirstPaint watch;
    if (!afterText)
        window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
