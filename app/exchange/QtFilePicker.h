#pragma once
// QtFilePicker: FilePicker over non-modal, parentless QFileDialogs. The dialogs are Qt's own
// (not the desktop's) so that the message and the pop-up can be placed inside them. Each
// dialog deletes itself when answered. Main thread only.

#include "app/exchange/FilePicker.h"

namespace app {

class QtFilePicker final : public FilePicker {
public:
    void askForSave(const SaveRequest& request, SaveHandler answer) override;
    void askForOpen(const OpenRequest& request, OpenHandler answer) override;
};

}  // namespace app
