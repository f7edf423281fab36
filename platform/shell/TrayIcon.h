#pragma once
// One icon of the program in the desktop's notification area: its image, its tool tip, its popup
// menu and the clicks the user makes on it. GUI thread only; the program owns the icon. Where the
// desktop has no notification area the icon is simply not shown: show() returns false and the
// program carries on without it.
#include <functional>
#include <vector>

#include <QIcon>
#include <QString>

namespace ovp {

struct TrayMenuItem {
    int commandId = 0;  // 0 is a separator
    QString text;
    bool enabled = true;
};

enum class TrayClick { Left, Double, Right, Middle };

class TrayIcon {
public:
    // The shell keeps at most this many characters of a tool tip.
    static constexpr int kMaxToolTip = 127;

    virtual ~TrayIcon() = default;
    virtual bool show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    // iconId names the image among the program's icons (its state); image is what is drawn.
    virtual void setIcon(int iconId, const QIcon& image) = 0;
    virtual void setToolTip(const QString& tip) = 0;
    // The menu the right button opens; a chosen item reaches the command handler.
    virtual void setMenu(std::vector<TrayMenuItem> items) = 0;

    void setClickHandler(std::function<void(TrayClick)> handler) { onClick_ = std::move(handler); }
    void setCommandHandler(std::function<void(int)> handler) { onCommand_ = std::move(handler); }

protected:
    void notifyClick(TrayClick click)
    {
        if (onClick_)
            onClick_(click);
    }
    void notifyCommand(int commandId)
    {
        if (onCommand_)
            onCommand_(commandId);
    }

private:
    std::function<void(TrayClick)> onClick_;
    std::function<void(int)> onCommand_;
};

}  // namespace ovp
