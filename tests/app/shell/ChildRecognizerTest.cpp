// Recognition in a child of the program: the program's "--recognize-text" answers for a page of
// text, the answer survives any bytes, and a child that fails yields nothing.

#include "platform/x11/ChildProcessRecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/support/TempFolder.h"

namespace {

using platform::RecognizedText;
using platform::x11::ChildProcessRecognizer;

TEST(ChildProcessRecognizer, TheAnswerCarriesAnyBytesAndSkipsWhatDoesNotParse) {
    const RecognizedText found{{"https://example.org/a b\nc", ""},
                               {"h\u00e9llo \u65e5\u672c", "2"}};
    EXPECT_EQ(ChildProcessRecognizer::decode(ChildProcessRecognizer::encode(found)), found);
    EXPECT_EQ(ChildProcessRecognizer::decode("line 6869\nnoise\nline zz\nline 123\nother 41\n"),
              (RecognizedText{{}, {"hi"}}));
}

TEST(ChildProcessRecognizer, TheProgramRecognisesAPageInAChildOfItsOwn) {
    app::testing::TempFolder folder;
    int argc = 1;
    char name[] = "child_recognizer_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QImage image(QSize(640, 120), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(28, 60, "The quick brown fox");
    }
    const std::string path = (folder.path() / "page.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(path)));

    ChildProcessRecognizer recognizer(QUORVEL_BINARY);
    EXPECT_EQ(recognizer.recognize(path), (RecognizedText{{}, {"The quick brown fox"}}));
    // Not an image, a missing file, a program that is not there: nothing.
    EXPECT_EQ(recognizer.recognize((folder.path() / "missing.png").string()), RecognizedText{});
    EXPECT_EQ(ChildProcessRecognizer("/nonexistent/quorvel").recognize(path), RecognizedText{});
    EXPECT_EQ(ChildProcessRecognizer("/bin/false").recognize(path), RecognizedText{});
}

}  // namespace
