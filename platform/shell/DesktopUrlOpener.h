#pragma once
// Opens allowed addresses with the desktop's handler: xdg-open, started as every program of the
// product is (platform/process), or QDesktopServices where there is none.
#include "platform/shell/UrlOpener.h"

namespace ovp {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QString& url) override;
};

}  // namespace ovp
