// The real file panels, offscreen: the message and the scope pop-up sit inside the dialog, and
// the answer comes once, with the chosen file and item or none. Writes a gallery picture of the
// export panel.

#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include "app/exchange/QtFilePicker.h"
#include "tests/core/ExchangeFixtures.h"
#include "tests/support/Gallery.h"
#include "tests/support/QtEnvironment.h"

namespace app {
namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

QFileDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

FilePicker::SaveRequest exportRequest() {
    FilePicker::SaveRequest request;
    request.message =
        "Choose what to share. Expiring secrets and file references are never included.";
    request.proposedName = "Quorvel export 2026-12-19.quorvel";
    request.nameFilters = {"Quorvel export (*.quorvel)"};
    request.defaultSuffix = "quorvel";
    request.choiceLabel = "Include:";
    request.choices = {"Snippets and pinboards", "Everything, including history"};
    return request;
}

TEST(QtFilePickerTest, SavePanelCarriesTheMessageAndScopeAndAnswersOnce) {
    exchange_testing::TempDir dir;
    QtFilePicker picker;
    int calls = 0;
    std::optional<FilePicker::SaveAnswer> answer;
    picker.askForSave(exportRequest(), [&](std::optional<FilePicker::SaveAnswer> a) {
        ++calls;
        answer = std::move(a);
    });
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    auto* message = dialog->findChild<QLabel*>("panelMessageLabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), exportRequest().message);
    auto* combo = dialog->findChild<QComboBox*>("exportScopeComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->size(), QSize(260, 26));
    EXPECT_EQ(dialog->findChild<QLineEdit*>()->text(), exportRequest().proposedName);

    dialog->resize(760, 480);
    EXPECT_TRUE(testsupport::saveToGallery(*dialog, "exchange/export-panel"));

    combo->setCurrentIndex(1);
    dialog->setDirectory(QString::fromStdString(dir.path().string()));
    dialog->selectFile("Mine");
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Save button does
    QApplication::processEvents();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path.toStdString(), (dir.path() / "Mine.quorvel").string());
    EXPECT_EQ(answer->choice, 1);
}

TEST(QtFilePickerTest, CancelledOpenPanelAnswersNone) {
    QtFilePicker picker;
    int calls = 0;
    std::optional<QString> answer = QString("unset");
    picker.askForOpen(
        {"Choose a Quorvel export (.quorvel or .zip). Items you already have are skipped.",
         {"Quorvel export (*.quorvel *.zip)"}},
        [&](std::optional<QString> a) {
            ++calls;
            answer = std::move(a);
        });
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->reject();
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, std::nullopt);
}

}  // namespace
}  // namespace app
