/*
 * Puts a QSystemTrayIcon and its popup menu behind the TrayIcon interface. Qt's activation and
 * menu signals are turned into notifyClick and notifyCommand, which call the handlers the program
 * has set. createIcon returns an icon that is not yet shown; its owner calls show() and learns
 * from the result whether it is visible.
 */
#include "platform/shell/QtTrayService.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace ovp {
namespace {

class QtTrayIcon final : public TrayIcon {
public:
    QtTrayIcon()
    {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            switch (r) {
            case QSystemTrayIcon::Trigger:
                notifyClick(TrayClick::Left);
                break;
            case QSystemTrayIcon::DoubleClick:
                notifyClick(TrayClick::Double);
                break;
            case QSystemTrayIcon::Context:
                notifyClick(TrayClick::Right);
                break;
            case QSystemTrayIcon::MiddleClick:
                notifyClick(TrayClick::Middle);
                break;
            // Other reasons, such as Unknown, are not clicks and are dropped.
            default:
                break;
            }
        });
    }

    bool show() override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        icon_.show();
        return icon_.isVisible();
    }
    void hide() override { icon_.hide(); }
    bool isShown() const override { return icon_.isVisible(); }
    void setIcon(int, const QIcon& image) override { icon_.setIcon(image); }
    void setToolTip(const QString& tip) override { icon_.setToolTip(tip.left(kMaxToolTip)); }
    // Replaces the whole menu: clear() deletes the old actions and, with them, their connections.
    void setMenu(std::vector<TrayMenuItem> items) override
    {
        menu_.clear();
        for (const TrayMenuItem& item : items) {
            if (item.commandId == 0) {
                menu_.addSeparator();
                continue;
            }
            QAction* action = menu_.addAction(item.text);
            action->setEnabled(item.enabled);
            // Copied because items is gone by the time the user picks an entry.
            const int id = item.commandId;
            QObject::connect(action, &QAction::triggered, [this, id] { notifyCommand(id); });
        }
        // The icon does not take ownership of the menu. An empty list detaches it, so no empty
        // popup opens.
        icon_.setContextMenu(items.empty() ? nullptr : &menu_);
    }

private:
    QMenu menu_;  // declared before the icon, which refers to it, so it is destroyed after it
    QSystemTrayIcon icon_;
};

}  // namespace

bool QtTrayService::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<TrayIcon> QtTrayService::createIcon()
{
    return std::make_unique<QtTrayIcon>();
}

}  // namespace ovp
