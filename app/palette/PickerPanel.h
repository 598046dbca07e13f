#pragma once
// PickerPanelController puts the palette on screen: a key-taking floating panel along the
// bottom of the main screen (24 in from each side of its visible frame, 280 high, its bottom
// edge 16 above the visible bottom) hosting a new PickerView for the one PickerModel, so typing
// goes to the search field while the user's application stays the one a paste goes to. It runs
// the key map on the panel's window (each key seen once), closes the palette when the keyboard
// leaves for another application or on a press outside every window of ours, and performs the
// two actions that need more than the model: pasting or copying the selected cards (one card
// through PasteService::paste, several as one text through PasteService::pasteText), and
// opening the Organize Capture panel on the focused card.
//
// Identity with one instance, installed by the composition root (shared()/install()); it owns
// the model. Every collaborator is borrowed and must outlive it. Main thread only.

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

#include "app/kit/FloatingPanel.h"
#include "app/palette/PaletteKeyMap.h"
#include "app/palette/PickerModel.h"
#include "app/palette/PickerView.h"
#include "app/panels/OrganizeView.h"

namespace base {
class Clock;
class DefaultsStore;
class Executor;
}  // namespace base
namespace core {
class ClipStore;
}
namespace platform {
class KeyMonitor;
class Scheduler;
class Workspace;
}  // namespace platform

namespace app {

class AppSettings;
class PasteService;
class StackManager;

class PickerPanelController : public QObject {
public:
    static constexpr int kHeight = 280;
    static constexpr int kSideInset = 24;
    static constexpr int kBottomInset = 16;

    struct Services {
        core::ClipStore& store;
        PasteService& paste;
        StackManager& stack;
        AppSettings& settings;
        base::DefaultsStore& defaults;
        platform::Workspace& workspace;
        platform::Scheduler& scheduler;
        base::Clock& clock;
        base::Executor& mainExecutor;
        // The palette's own global press monitor (optional): a press outside every window of
        // ours closes the palette.
        platform::KeyMonitor* clickMonitor = nullptr;
    };

    explicit PickerPanelController(Services services);
    ~PickerPanelController() override;

    static PickerPanelController& shared();
    static PickerPanelController* sharedIfInstalled();
    static void install(PickerPanelController* controller);

    // The panels the palette opens on a card; the installed Organize and Edit controllers
    // unless a test says otherwise. `onDone` runs when the panel is done.
    std::function<void(const core::ClipItem&, OrganizeView::Field, std::function<void()>)>
        showOrganize;
    std::function<void(const core::ClipItem&, std::function<void()>)> showEdit;
    // The visible frame the palette is laid out in (the main screen's unless a test says).
    std::function<QRect()> screenFrame;
    // Where the pointer is (QCursor::pos() unless a test says otherwise).
    std::function<QPoint()> pointerLocation;

    void show();
    void close();
    void toggle();
    bool isVisible() const;

    PickerModel& model() { return *model_; }
    kit::FloatingPanel* panel() const { return panel_.data(); }
    PickerView* view() const { return view_.data(); }

    // Pastes (or, copyOnly, copies) the multi-selection with the focused card; closes first.
    void pasteSelected(bool copyOnly);
    void organizeSelected(OrganizeView::Field focus);
    // Runs one decision of the key map (the event filter's work, also for tests).
    void perform(const palettekeys::Decision& decision);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void escape();
    void toggleCapturePaused();
    void showMenu(const core::ClipItem& item, int index, QPoint globalPos);
    void afterPanel();

    Services services_;
    std::unique_ptr<PickerModel> model_;
    QPointer<kit::FloatingPanel> panel_;
    QPointer<PickerView> view_;
    QPointer<QObject> window_;
};

}  // namespace app
