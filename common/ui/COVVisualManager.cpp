/*
 * Wraps the Fusion style and installs it with the default font; QApplication takes ownership, so
 * callers must not delete the returned pointer.
 */
#include "common/ui/COVVisualManager.h"
#include "platform/fonts/FontSubstitutes.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace ov {

COVVisualManager::COVVisualManager() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

COVVisualManager* COVVisualManager::Install(QApplication& app)
{
    auto* style = new COVVisualManager;
    app.setStyle(style);
    app.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    return style;
}

}  // namespace ov
