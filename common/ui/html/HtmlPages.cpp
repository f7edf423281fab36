/*
 * Points the HTML panel at the resource folder holding the pages.
 */
#include "common/ui/html/HtmlPages.h"

#include "platform/shell/HtmlPanel.h"

namespace ov {

void InstallHtmlPages()
{
    ovp::HtmlPanel::serveBundledPages(QStringLiteral(":/ovhtmlpages"));
}

}  // namespace ov
