#include "app/shell/MenuBarPopover.h"

#include <memory>

#include <QLineEdit>

#include "app/exchange/SnippetImport.h"
#include "app/exchange/StowboxTransfer.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/MainView.h"
#include "app/menubar/SettingsView.h"
#include "app/menubar/SyncStatusRow.h"
#include "app/menubar/UrlOpener.h"
#include "app/shell/AppServices.h"
#include "app/sync/SyncService.h"

namespace app {
namespace {

// The settings form's view of the installed sync service.
class ServiceSyncStatus final : public SyncStatusSource {
public:
    explicit ServiceSyncStatus(SyncService& service) : service_(service) {
        connect(&service, &SyncService::statusChanged, this,
                [this](const QString&) { emit statusChanged(); });
    }
    QString statusText() const override { return service_.status(); }

private:
    SyncService& service_;
};

}  // namespace

PopoverFactory menuBarPopover(AppServices& services) {
    auto urls = std::make_shared<DesktopUrlOpener>();
    auto syncStatus = std::make_shared<ServiceSyncStatus>(SyncService::shared());
    return [&services, urls, syncStatus](const PopoverContext& context) {
        AppSettings* settings = &context.settings;
        SettingsView::Services form{*settings, StowboxTransfer::shared(), *urls, syncStatus.get()};
        auto* view = new menubar::MainView(
            context.watcher, context.secureInput, context.settings, context.initialTab,
            context.onPaste, services.store(), services.keySender(), SnippetImport::shared(),
            services.scheduler(), [form] { return new SettingsView(form); }, context.onQuit);
        QPointer<menubar::MainView> guard = view;
        PopoverContent content;
        content.widget = view;
        content.searchText = [guard] {
            return guard ? guard->searchText().toStdString() : std::string();
        };
        content.focusSearch = [guard] {
            if (!guard) return;
            if (menubar::HistoryTab* history = guard->historyTab())
                if (QLineEdit* field = history->searchField())
                    field->setFocus(Qt::PopupFocusReason);
        };
        return content;
    };
}

}  // namespace app
