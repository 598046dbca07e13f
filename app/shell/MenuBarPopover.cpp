#include "app/shell/MenuBarPopover.h"

#include <memory>

#include <QLineEdit>

#include "app/exchange/SnippetImport.h"
#include "app/exchange/StowboxTransfer.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/MainView.h"
#include "app/menubar/SettingsView.h"
#include "app/menubar/UrlOpener.h"
#include "app/shell/AppServices.h"

namespace app {

PopoverFactory menuBarPopover(AppServices& services) {
    auto urls = std::make_shared<DesktopUrlOpener>();
    return [&services, urls](const PopoverContext& context) {
        AppSettings* settings = &context.settings;
        SettingsView::Services form{*settings, StowboxTransfer::shared(), *urls};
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
