// The screen snip's flow against fakes: cancel, no text, barcode before text, secrets, the own
// clipboard write, the toast and the tour event; and recognition off the main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <thread>

#include "app/capture/OCRService.h"
#include "app/feedback/CaptureToast.h"
#include "app/feedback/HUD.h"
#include "app/paste/PasteService.h"
#include "app/settings/TourEvents.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeOcr.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/support/TempFolder.h"

namespace {

struct RecordingHud : app::HudPresenter {
    std::vector<std::string> lines;
    void present(const std::string& message, const std::string& symbol) override {
        lines.push_back(message + " [" + symbol + "]");
    }
    void fadeOut(double, std::function<void()> done) override { done(); }
    void dismiss() override {}
};

struct OcrFixture : ::testing::Test {
    app::testing::TempFolder folder;
    base::FakeClock clock;
    core::ClipStore store{folder.path() / "data", clock};
    platform::fake::FakeScheduler scheduler;
    platform::fake::FakeTextRecognizer recognizer;
    platform::fake::FakeScreenSnipper snipper;
    platform::fake::FakePasteboard pasteboard{10};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};
    app::CaptureToast toast{scheduler};
    RecordingHud hud;
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> workerThreads;
    // Work handed to the background runs on a real thread, joined by the test.
    std::vector<std::thread> workers;
    app::OCRService service{recognizer,
                            snipper,
                            pasteboard,
                            scheduler,
                            store,
                            [this](std::function<void()> work, app::OCRService::Priority) {
                                workers.emplace_back([this, work = std::move(work)] {
                                    workerThreads.push_back(std::this_thread::get_id());
                                    work();
                                });
                            }};
    std::vector<base::UserInfo> captures;
    base::NotificationCenter::Token token;

    OcrFixture() {
        app::PasteService::install(&paste);
        app::HUD::install(&scheduler, &hud);
        app::CaptureToast::install(&toast);
        qputenv("QUORVEL_REDUCE_MOTION", "1");
        token = base::NotificationCenter::defaultCenter().addObserver(
            app::TourEvents::didCapture, nullptr, nullptr,
            [this](const base::Notification& n) { captures.push_back(n.userInfo); });
    }
    ~OcrFixture() override {
        finishWork();
        scheduler.advance(10);
        base::NotificationCenter::defaultCenter().removeObserver(token);
        app::CaptureToast::install(nullptr);
        app::HUD::install(nullptr, nullptr);
        app::PasteService::install(nullptr);
    }
    void finishWork() {
        for (auto& w : workers) w.join();
        workers.clear();
        scheduler.runPending();
    }
    // Runs a snip that the user completes, with the recogniser's answer for its file.
    std::optional<core::ClipItem> snip(platform::RecognizedText answer) {
        std::optional<std::optional<core::ClipItem>> result;
        service.captureAndRecognize([&](std::optional<core::ClipItem> clip) { result = clip; });
        EXPECT_TRUE(snipper.isActive());
        recognizer.setResult(snipper.destination(), std::move(answer));
        snipper.complete("\x89PNG fake");
        finishWork();
        EXPECT_TRUE(result.has_value());
        return result.value_or(std::nullopt);
    }
};

TEST_F(OcrFixture, CancellingShowsNothingAndStoresNothing) {
    bool called = false;
    service.captureAndRecognize([&](std::optional<core::ClipItem> clip) {
        called = true;
        EXPECT_FALSE(clip);
    });
    snipper.cancel();
    finishWork();
    EXPECT_TRUE(called);
    EXPECT_TRUE(hud.lines.empty());
    EXPECT_EQ(recognizer.calls(), 0);
    EXPECT_TRUE(store.fetchHistory(10).empty());
}

TEST_F(OcrFixture, ASnipWithoutTextRemovesItsFile) {
    auto clip = snip({});
    EXPECT_FALSE(clip);
    EXPECT_FALSE(std::filesystem::exists(snipper.destination()));
    EXPECT_EQ(hud.lines, (std::vector<std::string>{"No text found [eye.slash]"}));
    EXPECT_TRUE(store.fetchHistory(10).empty());
    ASSERT_EQ(workerThreads.size(), 1u);
    EXPECT_NE(workerThreads[0], mainThread);
}

TEST_F(OcrFixture, BarcodesComeFirstAndTheTextGoesToTheClipboardAsOurOwnWrite) {
    auto clip = snip({{"https://example.org/qr"}, {"Hello", "World"}});
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->kind, core::ClipKind::ocr);
    EXPECT_EQ(clip->text, "https://example.org/qr\nHello\nWorld");
    EXPECT_EQ(clip->sourceApp, "Screen OCR");
    EXPECT_EQ(clip->imagePath, snipper.destination());
    // "ocr-", an upper-case UUID and ".png", in the store's images folder.
    const std::filesystem::path file(snipper.destination());
    EXPECT_EQ(file.parent_path(), store.imagesDirectory());
    const std::string name = file.filename().string();
    ASSERT_EQ(name.size(), 4u + 36u + 4u) << name;
    EXPECT_EQ(name.substr(0, 4), "ocr-");
    EXPECT_EQ(name.substr(40), ".png");
    const std::string uuid = name.substr(4, 36);
    EXPECT_TRUE(base::parseUuid(uuid));
    EXPECT_EQ(uuid, base::text::toUpper(uuid));
    EXPECT_FALSE(clip->expiresAt);
    EXPECT_EQ(pasteboard.content().text, clip->text);
    EXPECT_EQ(paste.selfWriteChangeCount(), pasteboard.changeCount());
    EXPECT_EQ(app::CaptureToast::shared().content().title, "Captured 34 characters");
    EXPECT_EQ(app::CaptureToast::shared().content().subtitle,
              "On your clipboard \u00b7 in your stowbox");
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0], (base::UserInfo{{"kind", std::string("ocr")}}));
    EXPECT_TRUE(std::filesystem::exists(snipper.destination()));
}

TEST_F(OcrFixture, AOneTimeCodeExpiresAndTheCountIsInCharacters) {
    auto code = snip({{}, {"482913"}});
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->expiresAt);
    scheduler.advance(5);
    auto lines = snip({{}, {"Hello", "World"}});
    ASSERT_TRUE(lines);
    EXPECT_EQ(app::CaptureToast::shared().content().title, "Captured 11 characters");
    scheduler.advance(5);
    auto accents = snip({{}, {"e\u0301te\u0301 \U0001F3F3\uFE0F\u200D\U0001F308"}});
    ASSERT_TRUE(accents);
    EXPECT_EQ(app::CaptureToast::shared().content().title, "Captured 5 characters");
}

TEST_F(OcrFixture, ASnipThatCannotStartSaysSo) {
    snipper.setAvailable(false);
    bool called = false;
    service.captureAndRecognize([&](std::optional<core::ClipItem> clip) {
        called = true;
        EXPECT_FALSE(clip);
    });
    EXPECT_TRUE(called);  // at once
    scheduler.runPending();
    EXPECT_EQ(hud.lines, (std::vector<std::string>{
                             "Could not launch screencapture [exclamationmark.triangle.fill]"}));
}

// A snip or recognition that finishes after the service is gone is dropped on the main thread:
// nothing is stored, shown or called, and nothing touches the destroyed service.
TEST_F(OcrFixture, WorkFinishingAfterTheServiceIsGoneDoesNothing) {
    int calls = 0;
    {
        app::OCRService early{recognizer,
                              snipper,
                              pasteboard,
                              scheduler,
                              store,
                              [this](std::function<void()> work, app::OCRService::Priority) {
                                  workers.emplace_back(std::move(work));
                              }};
        early.captureAndRecognize([&](std::optional<core::ClipItem>) { ++calls; });
        snipper.complete("png bytes");  // recognition starts on a worker...
        for (auto& w : workers) w.join();
        workers.clear();
    }  // ...and the service goes before its result reaches the main thread
    scheduler.runPending();

    {
        app::OCRService gone{recognizer, snipper, pasteboard, scheduler, store};
        gone.captureAndRecognize([&](std::optional<core::ClipItem>) { ++calls; });
    }
    snipper.complete("png bytes");  // the snip ends after its service is gone
    scheduler.runPending();

    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(store.fetchHistory(10).empty());
    EXPECT_TRUE(hud.lines.empty());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
