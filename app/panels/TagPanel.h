#pragma once
// TagPanelController: the one controller of the floating Organize Capture panel, opened after a
// screen snip, from the palette (Ctrl+T, Ctrl+P, the card menu) and by whoever else wants a clip
// tagged or filed. It hosts OrganizeView with the dismiss label "Skip" on a key-taking floating
// panel, sized to the form (340 x 160 when it cannot be measured), centred horizontally with its
// lower edge at 62 % of the primary screen's visible height above the bottom. At most one such
// panel exists; a new show() replaces the one on screen without running its completion.
//
// Identity with one instance, installed by the application (shared()/install()). The
// collaborators must outlive it. Main thread only.

#include <functional>

#include <QPointer>
#include <QRect>
#include <QSize>

#include "app/kit/FloatingPanel.h"
#include "app/panels/OrganizeView.h"
#include "core/ClipItem.h"

namespace core {
class ClipStore;
}
namespace platform {
class Scheduler;
}

namespace app {

class AppSettings;

class TagPanelController {
public:
    static constexpr QSize kFallbackSize{340, 160};
    static constexpr double kLowerEdgeShare = 0.62;

    TagPanelController(core::ClipStore& store, platform::Scheduler& scheduler,
                       AppSettings& settings);
    ~TagPanelController();
    TagPanelController(const TagPanelController&) = delete;
    TagPanelController& operator=(const TagPanelController&) = delete;

    static TagPanelController& shared();
    static void install(TagPanelController* controller);

    // Opens the panel for `item` with `focus` getting the keyboard; `onDone` runs once the panel
    // is gone, after Save and after Skip alike, never for a panel that a later show() replaced.
    void show(const core::ClipItem& item, OrganizeView::Field focus, std::function<void()> onDone);

    kit::FloatingPanel* panel() const { return panel_.data(); }
    OrganizeView* view() const { return view_.data(); }

    // Top-left of a panel of `size` on the visible frame `visible` (Qt's coordinates).
    static QPoint origin(QSize size, const QRect& visible);

private:
    core::ClipStore& store_;
    platform::Scheduler& scheduler_;
    AppSettings& settings_;
    QPointer<kit::FloatingPanel> panel_;
    QPointer<OrganizeView> view_;
};

}  // namespace app
