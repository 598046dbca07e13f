#include "app/menubar/UrlOpener.h"

#include <QDesktopServices>

namespace app {

bool DesktopUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace app
