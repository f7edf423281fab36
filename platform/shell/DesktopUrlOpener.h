#pragma once
// Opens allowed addresses with the desktop's handler (QDesktopServices, xdg-open underneath).
#include "platform/shell/UrlOpener.h"

namespace ovp {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QString& url) override;
};

}  // namespace ovp
