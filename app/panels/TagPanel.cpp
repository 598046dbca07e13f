#include "app/panels/TagPanel.h"

#include <cmath>

#include <QGuiApplication>

#include "app/kit/FloatingPanel.h"
#include "app/panels/PanelSurface.h"
#include "app/settings/AppSettings.h"
#include "base/Shared.h"

namespace app {
namespace {
base::Installed<TagPanelController> gShared{"TagPanelController"};
}  // namespace

TagPanelController& TagPanelController::shared() {
    return gShared.get();
}
void TagPanelController::install(TagPanelController* controller) {
    gShared.install(controller);
}

TagPanelController::TagPanelController(core::ClipStore& store, platform::Scheduler& scheduler,
                                       AppSettings& settings)
    : store_(store), scheduler_(scheduler), settings_(settings) {}

TagPanelController::~TagPanelController() {
    if (view_) view_->detach();
    if (panel_) panel_->dismiss();
}

QPoint TagPanelController::origin(QSize size, const QRect& visible) {
    const int x = visible.x() + (visible.width() - size.width()) / 2;
    const int lowerEdge = visible.y() + visible.height() -
                          static_cast<int>(std::lround(kLowerEdgeShare * visible.height()));
    return {x, lowerEdge - size.height()};
}

void TagPanelController::show(const core::ClipItem& item, OrganizeView::Field focus,
                              std::function<void()> onDone) {
    if (view_) view_->detach();
    if (panel_) panel_->dismiss();
    panel_.clear();
    view_.clear();

    auto* panel = new kit::FloatingPanel(kit::PanelKind::Key, kit::PanelLevel::Floating);
    panel->setObjectName(QStringLiteral("organizePanel"));
    panel->setAppearance(settings_.appearance());
    panel->setCornerRadius(12);
    panel->setShadow(kit::ShadowSpec{});
    QPointer<kit::FloatingPanel> guard(panel);
    auto* view = new OrganizeView(store_, scheduler_, item, QStringLiteral("Skip"), focus,
                                  [this, guard, onDone = std::move(onDone)] {
                                      if (guard) {
                                          if (panel_ == guard) {
                                              panel_.clear();
                                              view_.clear();
                                          }
                                          guard->dismiss();
                                      }
                                      if (onDone) onDone();
                                  });
    panels::presentFitted(*panel, view, kFallbackSize, &origin);
    panel_ = panel;
    view_ = view;
}

}  // namespace app
