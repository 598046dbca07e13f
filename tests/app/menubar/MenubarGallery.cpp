// The popover's gallery: every tab empty and filled, the status bar's states, each row form and
// each sheet and mode, in light and dark, rendered offscreen into PNG files under the build
// folder (gallery/menubar/) for a person to look at. Nothing here compares pixels.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "app/kit/Theme.h"
#include "app/menubar/FolderSheet.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/PinboardsTab.h"
#include "app/menubar/SheetOverlay.h"
#include "app/menubar/SnippetsTab.h"
#include "app/menubar/StatusBar.h"
#include "core/ClipStore.h"
#include "tests/app/menubar/MenubarFixture.h"
#include "tests/support/Gallery.h"
#include "tests/support/QtEnvironment.h"

namespace app::menubar {
namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

using testing::settle;

QString galleryPath(const QString& file) {
    return testsupport::galleryFile(QStringLiteral("menubar/") + file);
}

double nowSeconds() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

struct Gallery : ::testing::TestWithParam<bool> {
    testing::MenubarEnvironment m{nowSeconds() - 4000};
    core::ClipStore& store = m.env.store;

    void SetUp() override {
        kit::applyAppearance(GetParam() ? kit::Appearance::Dark : kit::Appearance::Light);
    }
    void TearDown() override { kit::applyAppearance(kit::Appearance::Light); }

    QString suffix() const {
        return GetParam() ? QStringLiteral("-dark") : QStringLiteral("-light");
    }

    void save(QWidget& widget, const QString& name) {
        widget.show();
        settle();
        const QImage image = widget.grab().toImage();
        ASSERT_TRUE(image.save(galleryPath(name + suffix() + ".png"))) << name.toStdString();
    }

    int64_t at(const std::string& text, double ago, core::ClipKind kind = core::ClipKind::text,
               std::optional<std::string> app = std::nullopt) {
        m.env.clock.set(nowSeconds() - ago);
        auto item = store.insert(text, kind, {.sourceApp = app});
        return item ? item->id : 0;
    }

    void fillHistory() {
        const auto clients = store.folder("Work/Clients");
        const auto home = store.folder("Home");
        store.setFolderColor(home.id, "green");
        const int64_t url = at("https://example.com/docs/clipboard-manager/getting-started",
                               3 * 86400, core::ClipKind::text, "Firefox");
        store.setTags(url, {"docs", "reading"});
        store.setFolder(url, clients.id);
        at("Line one of a much longer note that wraps onto a second line and then goes on and on "
           "so that it is cut with an ellipsis at the end of the second line",
           7200, core::ClipKind::text, "Text Editor");
        at("Quarterly figures\nRevenue 4.2 M\nCosts 3.1 M", 1800, core::ClipKind::ocr,
           "Screen snip");
        m.env.clock.set(nowSeconds() - 600);
        store.insert("hunter2-correct-horse", core::ClipKind::text,
                     {.sourceApp = "Terminal", .expiresAt = nowSeconds() + 3600});
        const int64_t jp =
            at("東京都千代田区丸の内一丁目 — 日本語のテキスト", 300, core::ClipKind::text, "メモ");
        store.setFolder(jp, home.id);
        const int64_t ar = at("مرحبا بالعالم — نص عربي", 120, core::ClipKind::text, "Notes");
        store.setTags(ar, {"عربي"});
        QImage image(640, 360, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 640, 360);
        g.setColorAt(0, QColor(60, 120, 220));
        g.setColorAt(1, QColor(240, 170, 80));
        p.fillRect(image.rect(), g);
        p.end();
        const std::string path = (store.imagesDirectory() / "clip-gallery.png").string();
        image.save(QString::fromStdString(path));
        m.env.clock.set(nowSeconds() - 60);
        auto img =
            store.insert("", core::ClipKind::image, {.sourceApp = "Screenshot", .imagePath = path});
        if (img) store.setTags(img->id, {"screens"});
        m.env.clock.set(nowSeconds() - 40);
        store.insert("", core::ClipKind::image,
                     {.imagePath = (store.imagesDirectory() / "gone.png").string()});
        const int64_t pinned = at("#ff8800", 20);
        store.setPinned(pinned, true);
        m.env.clock.set(nowSeconds());
        m.watcher->reload("");
    }
};

TEST_P(Gallery, HistoryTab) {
    auto empty = m.makeView();
    save(*empty, "history-empty");
    fillHistory();
    auto view = m.makeView();
    save(*view, "history-filled");
    view->historyTab()->searchField()->setText("zzz");
    save(*view, "history-no-matches");
    view->historyTab()->searchField()->setText("");
    view->resize(380, 480);
    // Hovered row.
    m.probe.set({true, "KeePassXC"});
    m.monitor->check();
    m.env.settings.setCapturePaused(true);
    m.keySender.setTrusted(false);
    m.watcher->reload("");
    save(*view, "history-status-paused-untrusted-secure");
}

TEST_P(Gallery, StatusBarStates) {
    struct State {
        const char* name;
        bool paused, trusted, secure;
        std::optional<std::string> holder;
    };
    for (const State& s :
         {State{"capturing-trusted", false, true, false, std::nullopt},
          State{"paused-untrusted", true, false, false, std::nullopt},
          State{"secure-named", false, true, true, "1Password — Very Long Name Indeed"},
          State{"secure-unknown", false, false, true, std::nullopt}}) {
        m.env.settings.setCapturePaused(s.paused);
        m.keySender.setTrusted(s.trusted);
        m.probe.set({s.secure, s.holder});
        m.monitor->check();
        QWidget frame;
        frame.setAutoFillBackground(true);
        auto* bar = new StatusBar(*m.watcher, *m.monitor, m.env.settings, m.keySender, &frame);
        bar->resize(380, bar->sizeHint().height());
        frame.resize(380, bar->sizeHint().height());
        save(frame, QStringLiteral("statusbar-") + s.name);
    }
}

TEST_P(Gallery, SnippetsTab) {
    store.folder("Work");
    auto empty = m.makeView(1);
    save(*empty, "snippets-empty");
    const auto clients = store.folder("Work/Clients");
    const auto home = store.folder("Home");
    store.createSnippet({"Address", "1 Main Street\nSpringfield", ":addr"});
    store.createSnippet({"Signature with a rather long name that will not fit",
                         "Best regards,\nAlex", ":sig-long-keyword"});
    store.createSnippet({"Meeting link", "https://meet.example.com/abc", std::nullopt, clients.id});
    store.createSnippet({"挨拶", "よろしくお願いします", ":jp", home.id});
    store.createSnippet({"Date stamp", "{date}", ":ds", clients.id});
    auto view = m.makeView(1);
    save(*view, "snippets-filled");
}

TEST_P(Gallery, PinboardsTab) {
    auto empty = m.makeView(2);
    save(*empty, "pinboards-empty");
    store.folder("Work/Clients/Acme");
    store.folder("Work/Archive");
    const auto home = store.folder("Home");
    store.setFolderColor(store.folder("Work").id, "red");
    store.setFolderColor(home.id, "teal");
    store.folder("Travel/東京");
    store.folder("A pinboard with a very long name that runs past the edge of the popover");
    for (int i = 0; i < 3; ++i) store.setFolder(at("h" + std::to_string(i), 100 + i), home.id);
    store.setFolder(at("acme", 50), store.folder("Work/Clients/Acme").id);
    m.watcher->reload("");
    auto view = m.makeView(2);
    save(*view, "pinboards-filled");
}

TEST_P(Gallery, Sheets) {
    fillHistory();
    auto view = m.makeView();
    const auto items = store.fetchHistory(20);
    view->openSnippetSheet(items[1]);
    save(*view, "sheet-snippet-save");
    view->sheetForm()->findChild<QPushButton*>("cancelButton")->click();
    settle();
    const auto clients = store.folder("Work/Clients");
    const int64_t sid =
        store.createSnippet({"Signature", "Best regards,\nAlex", ":sig", clients.id});
    for (const auto& s : store.fetchSnippets())
        if (s.id == sid) view->openSnippetSheet(s);
    save(*view, "sheet-snippet-edit");
    view->sheetForm()->findChild<QPushButton*>("cancelButton")->click();
    settle();
    view->openOrganizeSheet(items[0]);
    save(*view, "sheet-organize");
    view->sheetForm()->findChild<QPushButton*>("dismissButton")->click();
    settle();

    view->setTab(2);
    settle();
    const auto work = store.folder("Work");
    const std::pair<FolderSheetMode, const char*> modes[] = {
        {FolderSheetMode::create(), "create"},
        {FolderSheetMode::create(clients), "create-sub"},
        {FolderSheetMode::rename(clients), "rename"},
        {FolderSheetMode::move(clients), "move"},
    };
    for (const auto& [mode, name] : modes) {
        view->openFolderSheet(mode, [] {});
        save(*view, QStringLiteral("sheet-folder-") + name);
        view->sheetForm()->findChild<QPushButton*>("cancelButton")->click();
        settle();
    }
    (void)work;
}

TEST_P(Gallery, SettingsPlaceholderWithNoSegment) {
    auto view = m.makeView(7);
    save(*view, "tab-7");
}

std::string appearanceName(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Dark" : "Light";
}

INSTANTIATE_TEST_SUITE_P(Appearance, Gallery, ::testing::Values(false, true), appearanceName);

}  // namespace
}  // namespace app::menubar
