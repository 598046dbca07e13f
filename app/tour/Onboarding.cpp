#include "app/tour/Onboarding.h"

#include <fmt/format.h>

#include <QGuiApplication>
#include <QScreen>

#include "app/feedback/HUD.h"
#include "app/kit/FloatingPanel.h"
#include "app/settings/AppSettings.h"
#include "app/tour/TourView.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "platform/KeySender.h"

namespace app {
namespace {

const TourModel::Services* gServices = nullptr;
QPointer<kit::FloatingPanel> gPanel;
QPointer<TourModel> gModel;
QMetaObject::Connection gWillClose;

std::string rectText(const QRect& r) {
    return fmt::format("{{{{{}, {}}}, {{{}, {}}}}}", r.x(), r.y(), r.width(), r.height());
}

// Hands the model to the event loop: the release never happens inside a call of its own (a
// button's click, onFinish) that is still running on it.
void releaseModel(QPointer<TourModel> model) {
    if (model) model->deleteLater();
}

void grantTrust(platform::KeySender& keySender) {
    keySender.requestTrust();
    HUD::show("Auto-paste needs an X11 session with the XTest extension", "lock.open");
}

}  // namespace

void Onboarding::install(const TourModel::Services* services) {
    gServices = services;
}

kit::FloatingPanel* Onboarding::panel() {
    return gPanel.data();
}
TourModel* Onboarding::model() {
    return gModel.data();
}

void Onboarding::showIfNeeded() {
    if (!gServices) {
        base::log("tour asked for before its services were installed");
        return;
    }
    if (gServices->defaults.boolean(TourModel::shownKey).value_or(false)) return;
    const int64_t saved = gServices->defaults.integerOrZero(TourModel::stepKey);
    TourStep start = TourStep::permission;
    if (saved >= 1 && saved <= 10) start = *tour::stepFromRaw(saved);
    show(start);
}

void Onboarding::show(TourStep startAt) {
    if (!gServices) {
        base::log("tour asked for before its services were installed");
        return;
    }
    if (gPanel && gPanel->isVisible()) {
        gPanel->raise();
        return;
    }
    // A panel still current but hidden (never in practice) is replaced.
    discard();

    // Creating the model enters the start step, so the snippet step's sample exists before the
    // panel shows.
    auto* model = new TourModel(*gServices, startAt);
    auto* panel = new kit::FloatingPanel(kit::PanelKind::NonKey, kit::PanelLevel::Floating);
    panel->setObjectName(QStringLiteral("tourPanel"));
    panel->setWindowTitle(QStringLiteral("Quorvel tour"));
    panel->setAppearance(gServices->settings.appearance());
    panel->setCornerRadius(12);
    platform::KeySender& keySender = gServices->keySender;
    auto* view = new TourView(*model, [&keySender] { grantTrust(keySender); });
    panel->setContent(view);

    QRect frame(0, 0, TourView::kWidth, TourView::kHeight);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        // Centred, then raised by 8 % of the visible height (y grows downwards here).
        const int x = visible.x() + (visible.width() - frame.width()) / 2;
        const int y = visible.y() + (visible.height() - frame.height()) / 2 -
                      static_cast<int>(0.08 * visible.height());
        frame.moveTopLeft(QPoint(x, y));
        base::logf("tour panel frame={} on screen {}", rectText(frame), rectText(visible));
    }
    panel->setContentGeometry(frame);

    QPointer<kit::FloatingPanel> weakPanel = panel;
    QPointer<TourModel> weakModel = model;
    model->onFinish = [weakPanel, weakModel] {
        QObject::disconnect(gWillClose);
        if (gPanel == weakPanel) {
            gPanel.clear();
            gModel.clear();
        }
        // dismiss() hides now and deletes from the event loop.
        if (weakPanel) weakPanel->dismiss();
        releaseModel(weakModel);
    };
    QObject::connect(view, &TourView::closeRequested, panel, [weakPanel] {
        if (weakPanel) weakPanel->close();
    });
    gWillClose = QObject::connect(panel, &kit::FloatingPanel::dismissed, panel, [weakPanel] {
        if (!weakPanel || gPanel != weakPanel) return;
        QObject::disconnect(gWillClose);
        if (!gServices->defaults.set(TourModel::shownKey, true)) {
            base::logf("could not save the setting {}", TourModel::shownKey);
        }
        gServices->defaults.remove(TourModel::stepKey);
        QPointer<TourModel> closing = gModel;
        gPanel.clear();
        gModel.clear();
        releaseModel(closing);
    });

    panel->present();
    gPanel = panel;
    gModel = model;
    base::logf("tour shown at step {}", tour::rawValue(startAt));
}

void Onboarding::discard() {
    QObject::disconnect(gWillClose);
    if (gPanel) {
        gPanel->hide();
        gPanel->deleteLater();
    }
    releaseModel(gModel);
    gPanel.clear();
    gModel.clear();
}

}  // namespace app
