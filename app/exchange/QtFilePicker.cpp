#include "app/exchange/QtFilePicker.h"

#include <memory>
#include <utility>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace app {

namespace {

QFileDialog* makeDialog(const QString& message, const QStringList& nameFilters) {
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(nameFilters);
    dialog->setDirectory(QDir::homePath());
    dialog->setWindowTitle(QStringLiteral("Quorvel"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label = new QLabel(message, dialog);
        label->setObjectName(QStringLiteral("panelMessageLabel"));
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

void present(QFileDialog* dialog) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace

void QtFilePicker::askForSave(const SaveRequest& request, SaveHandler answer) {
    QFileDialog* dialog = makeDialog(request.message, request.nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->selectFile(request.proposedName);

    QComboBox* combo = nullptr;
    if (!request.choices.isEmpty()) {
        auto* accessory = new QWidget(dialog);
        auto* row = new QHBoxLayout(accessory);
        row->setSpacing(8);
        row->setContentsMargins(0, 8, 0, 8);
        row->addWidget(new QLabel(request.choiceLabel, accessory));
        combo = new QComboBox(accessory);
        combo->setObjectName(QStringLiteral("exportScopeComboBox"));
        combo->setFixedSize(260, 26);
        combo->addItems(request.choices);
        combo->setCurrentIndex(request.initialChoice);
        row->addWidget(combo);
        row->addStretch();
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
            grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    }

    auto handler = std::make_shared<SaveHandler>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, combo, handler](int result) {
        if (!*handler) return;
        const SaveHandler reply = std::exchange(*handler, nullptr);
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) {
            reply(std::nullopt);
            return;
        }
        reply(SaveAnswer{files.first(), combo ? combo->currentIndex() : 0});
    });
    present(dialog);
}

void QtFilePicker::askForOpen(const OpenRequest& request, OpenHandler answer) {
    QFileDialog* dialog = makeDialog(request.message, request.nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);

    auto handler = std::make_shared<OpenHandler>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, handler](int result) {
        if (!*handler) return;
        const OpenHandler reply = std::exchange(*handler, nullptr);
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) {
            reply(std::nullopt);
            return;
        }
        reply(files.first());
    });
    present(dialog);
}

}  // namespace app
