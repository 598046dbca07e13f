#pragma once
// The gallery: PNG pictures of views for a person to look at (label `gallery`), written under
// the build folder's gallery/ (QUORVEL_GALLERY_DIR). Nothing compares pixels.
//
//   EXPECT_TRUE(testsupport::saveToGallery(*panel, "panels/edit-dark"));

#include <QImage>
#include <QString>

class QWidget;

namespace testsupport {

// ${QUORVEL_GALLERY_DIR}/<name>.png, its folder created; `name` may hold "/" for a subfolder.
QString galleryPath(const QString& name);
// ${QUORVEL_GALLERY_DIR}/<file> (extension included), its folder created.
QString galleryFile(const QString& file);

// Writes the picture, or the widget's grab, to galleryPath(name). False when it was not saved.
bool saveToGallery(const QImage& image, const QString& name);
bool saveToGallery(QWidget& widget, const QString& name);

}  // namespace testsupport
