#include "tests/support/Gallery.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString galleryFile(const QString& file) {
    const QString path = QStringLiteral(QUORVEL_GALLERY_DIR "/") + file;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString galleryPath(const QString& name) {
    return galleryFile(name + QStringLiteral(".png"));
}

bool saveToGallery(const QImage& image, const QString& name) {
    return image.save(galleryPath(name));
}

bool saveToGallery(QWidget& widget, const QString& name) {
    return widget.grab().save(galleryPath(name));
}

}  // namespace testsupport
