#pragma once
// The program's own HTML pages and their script (compiled in as Qt resources), served to the
// HTML dialogs as ovres://app/<name>. GUI thread; the web view's application set-up
// (ovp::HtmlPanel::prepareApplication) must have run before the QApplication was made.
namespace ov {

// Serves the pages on the default web profile; later calls do nothing.
void InstallHtmlPages();

}  // namespace ov
