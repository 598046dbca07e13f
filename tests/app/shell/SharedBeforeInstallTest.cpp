// Every service's shared() asked for before the composition root installed it: the process ends
// with a line naming the service and status 70, never with a null dereference (a stack paste
// at start-up used to end in SIGSEGV).

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/capture/OCRService.h"
#include "app/capture/ScreenshotWatcher.h"
#include "app/exchange/SnippetImport.h"
#include "app/exchange/StowboxTransfer.h"
#include "app/expander/KeywordExpander.h"
#include "app/feedback/CaptureToast.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppSettings.h"
#include "app/shell/HotKeyCenter.h"

namespace app {
namespace {

struct Case {
    const char* service;
    std::function<void()> ask;
};

TEST(SharedBeforeInstall, EndsTheProcessNamingTheServiceAskedForTooEarly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case cases[] = {
        {"StackManager", [] { StackManager::shared().pasteNext(); }},
        {"PasteService", [] { (void)PasteService::shared().selfWriteChangeCount(); }},
        {"AppSettings", [] { (void)AppSettings::shared().keywordExpansion(); }},
        {"HotKeyCenter", [] { HotKeyCenter::shared().registerHotKey(9, 0x300, "early", {}); }},
        {"KeywordExpander", [] { KeywordExpander::shared().start(); }},
        {"ScreenshotWatcher", [] { ScreenshotWatcher::shared().start(); }},
        {"OCRService", [] { OCRService::shared().captureAndRecognize({}); }},
        {"CaptureToast", [] { CaptureToast::shared().show(std::nullopt, "early"); }},
        {"StowboxTransfer", [] { StowboxTransfer::shared().runExport({}); }},
        {"SnippetImport", [] { SnippetImport::shared().run({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        const std::string line = std::string("Quorvel: ") + c.service +
                                 "::shared\\(\\) was asked for before AppServices installed it";
        EXPECT_EXIT(c.ask(), ::testing::ExitedWithCode(70), line);
    }
}

}  // namespace
}  // namespace app
