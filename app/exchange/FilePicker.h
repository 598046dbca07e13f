#pragma once
// FilePicker: the save and open panels through which the user chooses an archive to write or
// a file to read. The application uses QtFilePicker; tests script a fake that answers as the
// user would. Main thread only: requests are made and answered on the main thread, and each
// answer runs exactly once, after the call that asked has returned.

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace app {

class FilePicker {
public:
    struct SaveRequest {
        QString message;       // shown in the panel
        QString proposedName;  // the file name offered at first
        QStringList nameFilters;
        QString defaultSuffix;  // added to a typed name without one
        // An optional pop-up beside a label ("Include:"); empty choices show none.
        QString choiceLabel;
        QStringList choices;
        int initialChoice = 0;
    };
    struct SaveAnswer {
        QString path;
        int choice = 0;  // index into the request's choices
    };
    struct OpenRequest {
        QString message;
        QStringList nameFilters;
    };
    using SaveHandler = std::function<void(std::optional<SaveAnswer>)>;
    // The chosen file, or none when the panel was cancelled or gave no file.
    using OpenHandler = std::function<void(std::optional<QString>)>;

    virtual ~FilePicker() = default;
    // Shows the panel without blocking and returns at once.
    virtual void askForSave(const SaveRequest& request, SaveHandler answer) = 0;
    virtual void askForOpen(const OpenRequest& request, OpenHandler answer) = 0;
};

}  // namespace app
