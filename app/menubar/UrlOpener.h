#pragma once
// UrlOpener: hands a link (a "mailto:" message, a web page) to the desktop. The application
// opens through QDesktopServices; tests record what would have been opened.
//
// Main thread only.

#include <QUrl>

namespace app {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the desktop has nothing that opens this kind of link.
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

}  // namespace app
