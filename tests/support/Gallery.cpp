#include "tests/support/Gallery.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString galleryPath(const QString& name) {
    const QString path = QStringLiteral(QUORVEL_GALLERY_DIR "/") + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

bool saveToGallery(const QImage& image, const QString& name) {
    return image.save(galleryPath(name));
}

bool saveToGallery(QWidget& widget, const QString& name) {
    return widget.grab().save(galleryPath(name));
}

}  // namespace testsupport
