/*
 * Ties a QWidget to a window handle: the constructor creates the handle, the destructor withdraws
 * any publication and then destroys it, and WM_CLOSE is turned into the widget's close().
 */
#include "platform/window/WidgetWindow.h"

#include "platform/ipc/CrossProcess.h"

namespace ovp {

WidgetWindow::WidgetWindow(std::string_view title, std::string_view className, QWidget* parent) : QWidget(parent)
{
    if (!title.empty())
        setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    Create(title, className);
}

WidgetWindow::~WidgetWindow()
{
    // Unpublishing needs handle(), which Destroy() resets to 0, so it has to come first.
    if (published_)
        UnpublishWindow(handle());
    // The handle goes before the widget's members do: nothing is handled past this line.
    Destroy();
}

bool WidgetWindow::Publish()
{
    published_ = PublishWindow(*this);
    return published_;
}

void WidgetWindow::SetWindowText(std::string_view title)
{
    setTitle(title);
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    if (published_)
        PublishWindow(*this);
}

LRESULT WidgetWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLOSE) {
        close();
        return 0;
    }
    return Window::WindowProc(msg, wParam, lParam);
}

}  // namespace ovp
