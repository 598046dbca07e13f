// KeywordExpander against the fakes: a scripted key stream from the user, the recorded output
// of the key sender (pauses included), a store in a temporary folder and a virtual-clock main
// queue. Each test also plays the application's text field: the user's keys and the expander's
// output are applied to it in the order the application would see them, so a wrong number of
// Delete presses shows up as wrong text.

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/expander/KeywordExpander.h"
#include "base/Clock.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"

namespace app {
namespace {

using platform::Key;
using platform::KeyMonitorEvent;
using platform::KeyStep;
using platform::fake::FakeKeyMonitor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The application's text field, which receives both the user's keys and the sender's output.
class Field : public platform::fake::FakeTextField {
public:
    using FakeTextField::apply;
    void apply(const KeyMonitorEvent& event) {
        if (event.type != KeyMonitorEvent::Type::keyDown) return;
        // Shortcuts: the application or the window manager acts on them, nothing is typed.
        if (event.modifiers & (platform::kControl | platform::kAlt | platform::kSuper)) return;
        if (event.key && (*event.key == Key::returnKey || *event.key == Key::keypadEnter ||
                          *event.key == Key::tab || *event.key == Key::space ||
                          *event.key == Key::deleteKey || *event.key == Key::forwardDelete ||
                          *event.key == Key::leftArrow || *event.key == Key::rightArrow)) {
            press(*event.key);
            return;
        }
        const std::u32string points = base::text::toCodePoints(event.characters);
        if (!points.empty() && points.front() >= 0x20 && points.front() != 0x7f)
            insert(event.characters);
    }
};

// The user's keys, written as text with named keys in angle brackets.
std::vector<KeyMonitorEvent> keys(const std::string& script) {
    std::vector<KeyMonitorEvent> events;
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i] != '<') {
            const std::size_t end = script.find('<', i);
            for (KeyMonitorEvent& event : FakeKeyMonitor::typing(script.substr(i, end - i)))
                events.push_back(std::move(event));
            i = end == std::string::npos ? script.size() : end;
            continue;
        }
        const std::size_t end = script.find('>', i);
        const std::string name = script.substr(i + 1, end - i - 1);
        i = end + 1;
        if (name == "sp")
            events.push_back(FakeKeyMonitor::keyDown(Key::space));
        else if (name == "tab")
            events.push_back(FakeKeyMonitor::keyDown(Key::tab));
        else if (name == "ret")
            events.push_back(FakeKeyMonitor::keyDown(Key::returnKey));
        else if (name == "ent")
            events.push_back(FakeKeyMonitor::keyDown(Key::keypadEnter));
        else if (name == "bs")
            events.push_back(FakeKeyMonitor::keyDown(Key::deleteKey));
        else if (name == "esc")
            events.push_back(FakeKeyMonitor::keyDown(Key::escape));
        else if (name == "left")
            events.push_back(FakeKeyMonitor::keyDown(Key::leftArrow));
        else if (name == "up")
            events.push_back(FakeKeyMonitor::keyDown(Key::upArrow));
        else if (name == "fdel")
            events.push_back(FakeKeyMonitor::keyDown(Key::forwardDelete));
        else if (name == "home")
            events.push_back(FakeKeyMonitor::otherKey("", 0, true));
        else if (name == "f5")
            events.push_back(FakeKeyMonitor::otherKey("", 0, true));
        else if (name == "dead")
            events.push_back(FakeKeyMonitor::otherKey(""));
        else if (name == "ctl")
            events.push_back(FakeKeyMonitor::otherKey("\x01"));
        else if (name == "two")
            events.push_back(FakeKeyMonitor::otherKey("ab"));
        else if (name == "ctrl-a")
            events.push_back(FakeKeyMonitor::keyDown(Key::a, platform::kControl));
        else if (name == "super-a")
            events.push_back(FakeKeyMonitor::keyDown(Key::a, platform::kSuper));
        else if (name == "alt-g")
            events.push_back(FakeKeyMonitor::otherKey("g", platform::kAlt));
        else if (name == "alt-tab")
            events.push_back(FakeKeyMonitor::keyDown(Key::tab, platform::kAlt));
        else if (name == "altgr-e")  // a third-level character: AltGr is no modifier of ours
            events.push_back(FakeKeyMonitor::otherKey("\xC3\xA9"));
        else if (name == "click")
            events.push_back(FakeKeyMonitor::mousePress());
        else
            ADD_FAILURE() << "unknown key <" << name << ">";
    }
    return events;
}

const platform::RunningApp kEditor{"Editor", "org.example.Editor", 100, 1};
const platform::RunningApp kOtherEditor{"Editor", "org.example.Editor", 100, 2};
const platform::RunningApp kVault{"Vault", "org.example.Vault", 200, 3};

class KeywordExpanderTest : public ::testing::Test {
protected:
    KeywordExpanderTest() {
        char pattern[] = "/tmp/quorvel-expander-XXXXXX";
        directory_ = mkdtemp(pattern);
        store = std::make_unique<core::ClipStore>(directory_, clock);
        workspace.setFrontmost(kEditor);
        expander = std::make_unique<KeywordExpander>(KeywordExpander::Services{
            *store, monitor, sender, workspace, scheduler.executor(),
            base::NotificationCenter::defaultCenter(), [this] { return ignored; }, clock});
        observer_ = base::NotificationCenter::defaultCenter().addObserver(
            "QuorvelDidExpandSnippet", nullptr, nullptr, [this](const base::Notification& n) {
                EXPECT_EQ(n.sender, expander.get());
                const std::string* keyword = n.string("keyword");
                announced.push_back(keyword ? *keyword : "<none>");
            });
    }
    ~KeywordExpanderTest() override {
        base::NotificationCenter::defaultCenter().removeObserver(observer_);
        expander.reset();
        store.reset();
        std::filesystem::remove_all(directory_);
    }

    int64_t snippet(const std::string& keyword, const std::string& text,
                    const std::string& name = "") {
        return store->createSnippet(
            {.name = name.empty() ? keyword : name, .text = text, .keyword = keyword});
    }

    // The user types; each key reaches the application first, then the expander. The
    // expander's output follows in the application once the key has been handled.
    // Without `mainQueue`, store changes and the ends of expansions wait.
    void type(const std::string& script, bool mainQueue = true) {
        for (const KeyMonitorEvent& event : keys(script)) {
            field.apply(event);
            monitor.deliver(event);
            catchUp(mainQueue);
        }
    }
    void catchUp(bool mainQueue = true) {
        const platform::KeyScript output = sender.output();
        for (; applied_ < output.size(); ++applied_) field.apply(output[applied_]);
        if (mainQueue) scheduler.runPending();
    }
    void resetField() {
        field = Field();
        sender.clearOutput();
        applied_ = 0;
        announced.clear();
    }
    // The Delete presses of the recorded output.
    int deletes() const {
        int count = 0;
        for (const KeyStep& step : sender.output())
            if (step.kind == KeyStep::Kind::press && step.combo.key == Key::deleteKey) ++count;
        return count;
    }

    base::FakeClock clock{1'700'000'000.0};
    platform::fake::FakeScheduler scheduler{&clock};
    std::unique_ptr<core::ClipStore> store;
    FakeKeyMonitor monitor;
    platform::fake::FakeKeySender sender;
    platform::fake::FakeWorkspace workspace;
    std::vector<std::string> ignored;
    std::unique_ptr<KeywordExpander> expander;
    std::vector<std::string> announced;
    Field field;

private:
    std::filesystem::path directory_;
    base::NotificationCenter::Token observer_ = 0;
    std::size_t applied_ = 0;
};

// --- The keyword that begins longer keywords ---------------------------------------------------

struct PendingCase {
    const char* name;
    const char* typed;
    const char* field;  // the application's text afterwards, caret as "|"
    int deletes;        // Delete presses sent
    std::vector<std::string> announced;
};

TEST_F(KeywordExpanderTest, KeywordThatBeginsLongerOnesWaitsThenExpands) {
    const std::vector<PendingCase> cases = {
        {"charactersThatCannotContinueExpandTheWaitingKeyword", ";abcx", "ABCx|", 5, {";abc"}},
        {"spaceCompletesTheShortest", ";a<sp>", "A |", 3, {";a"}},
        {"spaceAfterAPartialLongerKeyword", ";ab<sp>", "Ab |", 4, {";a"}},
        {"tabCompletes", ";abc<tab>", "ABC\t|", 5, {";abc"}},
        {"returnCompletes", ";a<ret>", "A\n|", 3, {";a"}},
        {"keypadEnterCompletes", ";abcd<ent>", "ABCd\n|", 6, {";abc"}},
        {"theLongestExpandsAtOnce", ";abcde", "ABCDE|", 6, {";abcde"}},
        {"stillWaitingExpandsNothing", ";abcd", ";abcd|", 0, {}},
        {"deleteEndsTheWait", ";ab<bs>x", ";ax|", 0, {}},
        {"deleteThenTheKeywordAgain", ";a<bs>a<sp>", "A |", 3, {";a"}},
        {"aSeparatorBeforeTheKeywordIsNotNeeded", "x;a<sp>", "xA |", 3, {";a"}},
        // The window manager takes Alt+Tab: the application never got that Tab to erase.
        {"altTabEndsTheWaitWithoutExpanding", ";a<alt-tab><sp>", ";a |", 0, {}},
    };
    snippet(";a", "A");
    snippet(";abc", "ABC");
    snippet(";abcde", "ABCDE");
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.name);
        expander->start();
        resetField();
        type(c.typed);
        EXPECT_EQ(field.withCaret(), c.field);
        EXPECT_EQ(deletes(), c.deletes);
        EXPECT_EQ(announced, c.announced);
        expander->stop();
    }
}

TEST_F(KeywordExpanderTest, ExpansionScriptWithTrailingTextIsPacedExactly) {
    snippet(";a", "A");
    snippet(";abc", "ABC");
    snippet(";abcde", "ABCDE");
    expander->start();
    type(";abcx");
    EXPECT_THAT(
        sender.transcript(),
        ElementsAre("press Backspace", "pause 2000us", "press Backspace", "pause 2000us",
                    "press Backspace", "pause 2000us", "press Backspace", "pause 2000us",
                    "press Backspace", "pause 2000us", "pause 8000us", "type \"ABC\"",
                    "pause 3000us", "pause 8000us", "type \"x\"", "pause 3000us", "pause 20000us"));
}

TEST_F(KeywordExpanderTest, CursorMarkerPlacesTheCaretAndTakesTheTrailingKey) {
    snippet(";sig", "Best,\n{cursor}Ann");
    snippet(";a", "<{cursor}>");
    snippet(";abc", "unused");
    expander->start();

    type(";sig");
    EXPECT_EQ(field.withCaret(), "Best,\n|Ann");
    EXPECT_THAT(sender.transcript(),
                ElementsAre("press Backspace", "pause 2000us", "press Backspace", "pause 2000us",
                            "press Backspace", "pause 2000us", "press Backspace", "pause 2000us",
                            "pause 8000us", "type \"Best,\nAnn\"", "pause 3000us", "pause 8000us",
                            "press Left", "pause 1500us", "press Left", "pause 1500us",
                            "press Left", "pause 1500us", "pause 20000us"));

    // What was typed after a waiting keyword, and its completing key, land at the marker.
    resetField();
    type(";ab<sp>");
    EXPECT_EQ(field.withCaret(), "<b |>");
    EXPECT_EQ(deletes(), 4);
}

struct TextCase {
    const char* name;
    const char* snippetText;
    const char* field;
};

TEST_F(KeywordExpanderTest, ExpandedTextReachesTheApplication) {
    const std::vector<TextCase> cases = {
        {"noMarkerLeavesTheCaretAtTheEnd", "plain", "plain|"},
        {"secondMarkerIsTypedAsText", "a{cursor}b{cursor}c", "a|b{cursor}c"},
        {"markerAtTheStart", "{cursor}tail", "|tail"},
        {"placeholdersAreExpandedWithTheClock", "{date format=\"yyyy\"}!", "2023!|"},
        {"unknownPlaceholderStays", "{nosuch}", "{nosuch}|"},
        {"nonLatinAndEmoji", "Grüße, 東京 👨‍👩‍👧{cursor}!",
         "Grüße, 東京 👨‍👩‍👧|!"},
    };
    int n = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string keyword = ";k" + std::to_string(n++);
        snippet(keyword, c.snippetText);
        expander->start();
        resetField();
        type(keyword);
        EXPECT_EQ(field.withCaret(), c.field);
        expander->stop();
    }
}

TEST_F(KeywordExpanderTest, LongExpansionIsTypedInPiecesOfTwentyClusters) {
    std::string text;
    for (int i = 0; i < 44; ++i) text += (i % 2) ? "e\xCC\x81" : "x";  // "é" decomposed
    text += "👨‍👩‍👧";
    snippet(";long", text);
    expander->start();
    type(";long");
    std::vector<std::string> pieces;
    for (const KeyStep& step : sender.output())
        if (step.kind == KeyStep::Kind::text) pieces.push_back(step.text);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(base::text::graphemeCount(pieces[0]), 20u);
    EXPECT_EQ(base::text::graphemeCount(pieces[1]), 20u);
    EXPECT_EQ(pieces[2], "xe\xCC\x81xe\xCC\x81👨‍👩‍👧");
    EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], text);
}

TEST(KeywordExpanderChunks, SplitsOnGraphemeClusters) {
    EXPECT_THAT(KeywordExpander::chunked("", 20), ElementsAre(""));
    EXPECT_THAT(KeywordExpander::chunked("abc", 3), ElementsAre("abc"));
    EXPECT_THAT(KeywordExpander::chunked("abcd", 3), ElementsAre("abc", "d"));
    EXPECT_THAT(KeywordExpander::chunked("👨‍👩‍👧👨‍👩‍👧x", 2),
                ElementsAre("👨‍👩‍👧👨‍👩‍👧", "x"));
}

TEST_F(KeywordExpanderTest, EmptyExpansionOnlyErasesTheKeyword) {
    snippet(";gone", "");
    expander->start();
    type("x;gone");
    EXPECT_EQ(field.withCaret(), "x|");
    for (const KeyStep& step : sender.output()) EXPECT_NE(step.kind, KeyStep::Kind::text);
    EXPECT_THAT(announced, ElementsAre(";gone"));
}

// --- What the buffer keeps and what clears it --------------------------------------------------

struct StreamCase {
    const char* name;
    const char* typed;
    bool expands;
};

TEST_F(KeywordExpanderTest, KeysThatMayMoveTheCaretStartAfresh) {
    const std::vector<StreamCase> cases = {
        {"plain", ";sig", true},
        {"escape", ";si<esc>g", false},
        {"arrow", ";si<up>g", false},
        {"ctrlCombination", ";si<ctrl-a>g", false},
        {"superCombination", ";si<super-a>g", false},
        {"forwardDelete", ";si<fdel>g", false},
        {"homeOrEnd", ";si<home>g", false},
        {"functionKey", ";si<f5>g", false},
        {"deadKeyTypesNothing", ";si<dead>g", false},
        {"controlCharacter", ";si<ctl>g", false},
        {"severalCharactersAtOnce", ";si<two>;sig", true},
        {"mousePress", ";si<click>g", false},
        {"deleteRemovesOneCharacter", ";sx<bs>ig", true},
        {"deleteOnAnEmptyBuffer", "<bs><bs>;sig", true},
        {"keywordAfterEscapeStartsFromEmpty", "xx<esc>;sig", true},
        {"altCombinationTypesNothing", ";si<alt-g>", false},
        {"altGrCharacterCounts", "<altgr-e>;sig", true},
        {"completingKeyEmptiesTheBuffer", ";si<sp>g", false},
    };
    snippet(";sig", "Ann");
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        expander->start();
        announced.clear();
        type(c.typed);
        EXPECT_EQ(!announced.empty(), c.expands);
        expander->stop();
    }
}

TEST_F(KeywordExpanderTest, DecomposedAndPrecomposedTypingAreTheSameKeyword) {
    snippet("caf\xC3\xA9", "coffee");      // stored precomposed
    snippet(";ne\xCC\x81", "decomposed");  // stored decomposed
    snippet(";e", "plain e");
    expander->start();
    type("cafe\xCC\x81");  // typed decomposed
    type(";n\xC3\xA9");    // typed precomposed
    // "é" is one character: it does not end with the keyword ";e".
    type("<esc>;\xC3\xA9");
    EXPECT_THAT(announced, ElementsAre("caf\xC3\xA9", ";ne\xCC\x81"));
}

TEST_F(KeywordExpanderTest, BufferHoldsFortyCharacters) {
    const std::string forty = ";" + std::string(39, 'k');
    const std::string fortyOne = ";" + std::string(40, 'q');
    snippet(forty, "forty");
    snippet(fortyOne, "too long");
    expander->start();
    type(std::string(100, 'z') + forty);
    type(fortyOne);
    EXPECT_THAT(announced, ElementsAre(forty));
    EXPECT_EQ(expander->buffer(), std::string(40, 'q'));
}

TEST_F(KeywordExpanderTest, SameKeywordTwiceExpandsTheFirstInStoreOrderWithoutWaiting) {
    snippet(";dup", "second", "B");
    snippet(";dup", "first", "A");
    expander->start();
    type(";dup");
    EXPECT_EQ(field.withCaret(), "first|");
    EXPECT_EQ(expander->pendingKeyword(), std::nullopt);
}

// --- Mends: only text that was typed as the keyword is ever erased ------------------------------

TEST_F(KeywordExpanderTest, DeletedSnippetNeverExpands) {
    snippet("sig", "short");
    const int64_t sig = snippet(";sig", "long");
    expander->start();
    store->deleteClip(sig);  // the keyword list still holds it until the main queue runs
    type(";sig<sp>", false);
    // The walk stops at the dead keyword: the shorter "sig" is not tried either.
    EXPECT_EQ(field.withCaret(), ";sig |");
    EXPECT_THAT(announced, IsEmpty());
}

TEST_F(KeywordExpanderTest, DeletedWaitingSnippetIsDroppedByEveryWayOut) {
    for (const char* after : {"<sp>", "x", "<sp>x", "<sp>bc"}) {
        SCOPED_TRACE(after);
        const int64_t a = snippet(";a", "A");
        const int64_t abc = snippet(";abc", "ABC");
        expander->start();
        resetField();
        type(";a");
        ASSERT_EQ(expander->pendingKeyword(), ";a");
        store->deleteClip(a);
        type(after);
        store->restore(a);  // even coming back must not revive the old wait
        type("y<sp>");
        EXPECT_EQ(deletes(), 0);
        EXPECT_THAT(announced, IsEmpty());
        expander->stop();
        store->deleteClip(a);
        store->deleteClip(abc);
        scheduler.runPending();
    }
}

TEST_F(KeywordExpanderTest, AnotherWindowOrIgnoredAppStartsAfresh) {
    snippet(";sig", "Ann");
    snippet(";a", "A");
    snippet(";abc", "ABC");
    expander->start();

    type(";si");
    workspace.setFrontmost(kOtherEditor);
    type("g");
    EXPECT_THAT(announced, IsEmpty()) << "typed partly in another window";

    workspace.setFrontmost(kVault);
    ignored = {"org.example.Vault"};
    type(";sig<sp>");
    EXPECT_THAT(announced, IsEmpty()) << "typed in an ignored app";
    EXPECT_EQ(expander->buffer(), "");

    workspace.setFrontmost(kEditor);
    ignored = {};
    type(";a");
    ASSERT_EQ(expander->pendingKeyword(), ";a");
    ignored = {"org.example.Editor"};  // the list changed while the keyword waited
    type("<sp>");
    EXPECT_EQ(deletes(), 0);
    EXPECT_EQ(expander->pendingKeyword(), std::nullopt);

    ignored = {};
    type(";sig");
    EXPECT_THAT(announced, ElementsAre(";sig"));
}

TEST_F(KeywordExpanderTest, PasteOfOursStartsAfresh) {
    snippet(";sig", "Ann");
    snippet(";a", "A");
    snippet(";abc", "ABC");
    expander->start();
    type(";si");
    base::NotificationCenter::defaultCenter().post("QuorvelDidPaste");
    scheduler.runPending();
    type("g");
    type(";a");
    base::NotificationCenter::defaultCenter().post("QuorvelDidPaste");
    scheduler.runPending();
    type("<sp>");
    EXPECT_EQ(deletes(), 0);
    EXPECT_THAT(announced, IsEmpty());
}

TEST_F(KeywordExpanderTest, StopForgetsAWaitingKeyword) {
    snippet(";a", "A");
    snippet(";abc", "ABC");
    expander->start();
    type(";a");
    expander->start();  // restarting (the setting set twice) stops first
    type("x");
    expander->stop();
    type(";a<sp>");  // not running: nothing is seen
    EXPECT_EQ(deletes(), 0);
    EXPECT_FALSE(expander->isRunning());
}

// --- Lifecycle, store changes, permission, the end of an expansion ------------------------------

TEST_F(KeywordExpanderTest, KeywordsFollowTheStoreLongestFirst) {
    snippet(";bb", "2", "n1");
    snippet(";a", "1", "n2");
    snippet(";cc", "2", "n3");
    expander->start();
    EXPECT_THAT(expander->keywords(), ElementsAre(";bb", ";cc", ";a"));

    snippet(";new", "fresh");
    snippet("", "no keyword");
    EXPECT_THAT(expander->keywords(), ElementsAre(";bb", ";cc", ";a")) << "before the main queue";
    scheduler.runPending();
    EXPECT_THAT(expander->keywords(), ElementsAre(";new", ";bb", ";cc", ";a"));
    type(";new");
    EXPECT_EQ(field.withCaret(), "fresh|");

    expander->stop();
    snippet(";later", "x");
    scheduler.runPending();
    EXPECT_THAT(expander->keywords(), ElementsAre(";new", ";bb", ";cc", ";a"))
        << "a stopped expander does not follow the store";
}

TEST_F(KeywordExpanderTest, WithoutPermissionNothingIsSent) {
    snippet(";sig", "Ann");
    sender.setTrusted(false);
    expander->start();
    type(";sig");
    EXPECT_EQ(sender.scriptCount(), 0);
    EXPECT_EQ(sender.trustRequests(), 0);
    EXPECT_EQ(field.withCaret(), ";sig|");
    EXPECT_EQ(expander->buffer(), "");
}

TEST_F(KeywordExpanderTest, KeysTypedDuringAnExpansionAreIgnoredUntilItEnds) {
    snippet(";sig", "Ann");
    sender.setManualRun(true);
    expander->start();
    type(";sig");
    // Handed over, not typed: the main thread did not wait for any pause.
    EXPECT_EQ(sender.pendingCount(), 1u);
    EXPECT_TRUE(expander->isInjecting());

    monitor.deliver(keys(";sig"));
    EXPECT_EQ(sender.scriptCount(), 1);
    EXPECT_EQ(expander->buffer(), "");

    sender.runPending();
    EXPECT_TRUE(expander->isInjecting()) << "ends on the main queue";
    EXPECT_THAT(announced, IsEmpty());
    scheduler.runPending();
    EXPECT_FALSE(expander->isInjecting());
    EXPECT_THAT(announced, ElementsAre(";sig"));

    sender.setManualRun(false);
    type(";sig");
    EXPECT_EQ(sender.scriptCount(), 2);
}

// "{clipboard}": the expansion waits for the clipboard's text, never the main thread; a key or a
// click while it waits drops it (its Delete presses would erase what was typed after the keyword).
TEST_F(KeywordExpanderTest, ClipboardSnippetWaitsForItsTextAndAKeyMeanwhileDropsIt) {
    snippet(";cb", "[{clipboard}]");
    std::vector<std::function<void()>> fetches;
    expander->setClipboardFetcher(
        [&](std::function<void()> done) { fetches.push_back(std::move(done)); });
    std::string clipboard = "from the owner";
    core::Placeholders::clipboardProvider = [&] { return clipboard; };
    expander->start();

    type(";cb");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(sender.scriptCount(), 0);
    EXPECT_TRUE(expander->isWaitingForClipboard());
    fetches[0]();
    catchUp();
    EXPECT_EQ(field.withCaret(), "[from the owner]|");
    EXPECT_FALSE(expander->isWaitingForClipboard());

    for (const char* meanwhile : {"x", "<click>"}) {
        SCOPED_TRACE(meanwhile);
        resetField();
        const int scripts = sender.scriptCount();
        type(";cb");
        ASSERT_FALSE(fetches.empty());
        type(meanwhile);
        EXPECT_FALSE(expander->isWaitingForClipboard());
        fetches.back()();
        catchUp();
        EXPECT_EQ(sender.scriptCount(), scripts);
    }
    // A snippet without the placeholder does not wait.
    snippet(";plain", "plain");
    resetField();
    const std::size_t asked = fetches.size();
    type(";plain");
    EXPECT_EQ(fetches.size(), asked);
    EXPECT_EQ(field.withCaret(), "plain|");
    core::Placeholders::clipboardProvider = nullptr;
}

TEST_F(KeywordExpanderTest, ExpansionFinishingAfterTheExpanderIsGoneReportsNothing) {
    snippet(";sig", "Ann");
    sender.setManualRun(true);
    expander->start();
    type(";sig");
    expander.reset();
    sender.runPending();
    scheduler.runPending();
    EXPECT_THAT(announced, IsEmpty());
}

}  // namespace
}  // namespace app
