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

// The settings form's view of the sync service: its status line and each change of it.
class SyncServiceStatus final : public SyncStatusSource {
public:
    explicit SyncServiceStatus(SyncService& service) : service_(service) {
        connect(&service_, &SyncService::statusChanged, this, [this] { emit statusChanged(); });
    }
    QString statusText() const override { return service_.status(); }

private:
    SyncService& service_;
};

}  // namespace

PopoverFactory menuBarPopover(AppServices& services) {
    auto urls = std::make_shared<DesktopUrlOpener>();
    // Lives as long as the factory, which outlives every form it builds.
    auto sync = std::make_shared<SyncServiceStatus>(SyncService::shared());
    return [&services, urls, sync](const PopoverContext& context) {
        AppSettings* settings = &context.settings;
        SettingsView::Services form{*settings, StowboxTransfer::shared(), *urls};
        form.sync = sync.get();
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
