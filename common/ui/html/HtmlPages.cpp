#include "common/ui/html/HtmlPages.h"

#include "platform/html/BundledPageScheme.h"

namespace ov {

void InstallHtmlPages()
{
    static const bool installed = [] {
        ovp::BundledPageScheme::install(QStringLiteral(":/ovhtmlpages"));
        return true;
    }();
    (void)installed;
}

}  // namespace ov
