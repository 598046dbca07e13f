#pragma once
// MainView: the menu-bar popover's window content, 380 × 480: the tab picker ("History",
// "Snippets", "Pinboards", "Settings"), the chosen tab, and the status bar. It owns what the
// tabs share and what outlives closing the popover: the chosen tab, the History tab's search
// text, and the clips the snippet and organize sheets are open for. It is built once and kept
// for the life of the process.
//
// Every reload the popover makes goes through reload(), with the History field's text, so the
// list always matches the field (also after the Snippets and Pinboards tabs' changes and at
// each opening: the application calls watcher.reload(searchText()) before showing it).
//
// Sheets are overlays inside the view, never dialogs (a dialog closes the popup). The content
// redraws in place on the watcher's, the monitor's and the settings' signals; a tab is built
// anew only when the chosen tab changes. Rebuilds and teardown triggered by a click run from
// the event loop, never inside the clicked widget's handler.
//
// Identity (a widget); main thread only. Every collaborator must outlive it.

#include <cstdint>
#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "core/ClipItem.h"

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

namespace core {
class ClipStore;
}
namespace platform {
class KeySender;
class Scheduler;
}  // namespace platform

namespace app {
class AppSettings;
class ClipboardWatcher;
class SecureInputMonitor;
class SnippetImport;
}  // namespace app

namespace app::menubar {

class HistoryTab;
class SheetOverlay;
class StatusBar;
struct FolderSheetMode;

class MainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 480;

    using PasteCallback = std::function<void(const core::ClipItem&)>;
    using SettingsFactory = std::function<QWidget*()>;

    MainView(ClipboardWatcher& watcher, SecureInputMonitor& secureInput, AppSettings& settings,
             int64_t tab, PasteCallback onPaste, core::ClipStore& store,
             platform::KeySender& keySender, SnippetImport& snippetImport,
             platform::Scheduler& scheduler, SettingsFactory settingsFactory,
             std::function<void()> onQuit, QWidget* parent = nullptr);
    ~MainView() override;

    int64_t tab() const { return tab_; }
    // Chooses a tab as the picker does (values outside 0-3 show the settings form).
    void setTab(int64_t tab);
    const QString& searchText() const { return searchText_; }
    const std::optional<core::ClipItem>& snippetDraft() const { return snippetDraft_; }
    const std::optional<core::ClipItem>& organizeDraft() const { return organizeDraft_; }

    // watcher.reload(searchText()).
    void reload();
    // At each opening: the keyboard goes to the open sheet's form, else the History search field
    // (when that tab shows).
    void focusSearch();
    void openSnippetSheet(const core::ClipItem& item);
    void openOrganizeSheet(const core::ClipItem& item);
    void openFolderSheet(const FolderSheetMode& mode, std::function<void()> done);

    // For tests and the gallery.
    QWidget* tabContent() const { return content_; }
    HistoryTab* historyTab() const;
    StatusBar* statusBar() const { return statusBar_; }
    QAbstractButton* tabButton(int index) const;
    SheetOverlay* sheet() const;
    QWidget* sheetForm() const;

private:
    void buildContent();
    void showSheet(QWidget* form);
    void closeSheet();
    void refreshStatus();

    ClipboardWatcher& watcher_;
    SecureInputMonitor& secureInput_;
    AppSettings& settings_;
    core::ClipStore& store_;
    platform::KeySender& keySender_;
    SnippetImport& snippetImport_;
    // The organize form's delayed focus.
    platform::Scheduler& scheduler_;
    PasteCallback onPaste_;
    SettingsFactory settingsFactory_;
    std::function<void()> onQuit_;

    int64_t tab_ = 0;
    QString searchText_;
    std::optional<core::ClipItem> snippetDraft_;
    std::optional<core::ClipItem> organizeDraft_;

    QButtonGroup* picker_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    StatusBar* statusBar_;
    QPointer<SheetOverlay> sheet_;
};

}  // namespace app::menubar
