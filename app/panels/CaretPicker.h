#pragma once
// The caret picker: a small list of at most six clips that opens beside the text caret of the
// application the user types in, so a clip can be pasted there without leaving it. Return, a
// click on a row or Ctrl+1 to Ctrl+6 pastes; Escape, a click outside or the toggle closes it.
//
// CaretPickerModel holds the query and the rows (the first 6 of the store's search with limit
// 12) and the selection; it outlives the panel, which is built anew for each show().
//
// CaretPickerController shows and closes the panel: a key-taking panel at pop-up-menu level,
// 340 wide and as high as its rows (at least 48). Where it opens is read from the focus tracker
// before the panel takes the keyboard (the caret, else the focused element, else the pointer);
// the keys are taken on the panel's window, once each. A paste closes the panel first, which
// gives the keyboard back to the user's application, and then goes through the paste service.
// Nothing opens while the palette shows (the isPaletteVisible hook, filled by the palette).
//
// Identities; the controller has one instance installed by the application. The collaborators
// must outlive them. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "app/kit/FloatingPanel.h"
#include "app/panels/CaretPickerView.h"
#include "app/panels/CaretPlacement.h"
#include "core/ClipItem.h"

namespace core {
class ClipStore;
}
namespace platform {
class FocusTracker;
class KeyMonitor;
class Workspace;
}  // namespace platform

namespace app {

class AppSettings;
class PasteService;

class CaretPickerModel {
public:
    static constexpr int kSearchLimit = 12;
    static constexpr int kShownRows = 6;

    explicit CaretPickerModel(core::ClipStore& store);

    const std::string& query() const { return query_; }
    // Every assignment refreshes at once.
    void setQuery(std::string query);
    const std::vector<core::ClipItem>& items() const { return items_; }
    int selectedIndex() const { return selectedIndex_; }
    // Not bounded: Ctrl+N may select a row that is not there.
    void setSelectedIndex(int index);
    std::optional<core::ClipItem> selectedItem() const;

    // The first 6 of search(query, 12); the first row selected.
    void refresh();
    // Moves the selection by `delta`, clamped to the rows; nothing without rows.
    void move(int delta);

    // Runs after every change of the rows or the selection.
    std::function<void()> onChange;

private:
    void changed();

    core::ClipStore& store_;
    std::string query_;
    std::vector<core::ClipItem> items_;
    int selectedIndex_ = 0;
};

class CaretPickerController : public QObject {
public:
    // `clickMonitor` (optional, the picker's own) reports clicks in other applications, which
    // close the picker.
    CaretPickerController(core::ClipStore& store, PasteService& paste,
                          platform::FocusTracker& focus, platform::Workspace& workspace,
                          AppSettings& settings, platform::KeyMonitor* clickMonitor = nullptr);
    ~CaretPickerController() override;

    static CaretPickerController& shared();
    static void install(CaretPickerController* controller);

    // Whether the palette is on screen: the picker then does not open. Filled by the palette.
    std::function<bool()> isPaletteVisible;
    // Where the pointer is (QCursor::pos() unless a test says otherwise).
    std::function<QPoint()> pointerLocation;

    void show();
    void close();
    // The hot key and the double tap: close when shown, else show.
    void toggle();
    bool isShown() const;

    CaretPickerModel& model() { return model_; }
    kit::FloatingPanel* panel() const { return panel_.data(); }
    CaretPickerView* view() const { return view_.data(); }
    // Where the last show() anchored the panel.
    const std::optional<caret::Anchor>& lastAnchor() const { return lastAnchor_; }

    // The screens as Qt lays them out, for the coordinate conversion.
    static std::vector<caret::ScreenScale> screenScales();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    caret::Anchor locateAnchor();
    void pasteSelected();
    void resizeToRows();

    PasteService& paste_;
    platform::FocusTracker& focus_;
    platform::Workspace& workspace_;
    AppSettings& settings_;
    platform::KeyMonitor* clickMonitor_;
    CaretPickerModel model_;
    QPointer<kit::FloatingPanel> panel_;
    QPointer<CaretPickerView> view_;
    QPointer<QObject> window_;
    std::optional<caret::Anchor> lastAnchor_;
};

}  // namespace app
