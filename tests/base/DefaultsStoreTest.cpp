// Typed defaults: reading rules, suites, atomic files, and a round trip between two processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/DefaultsStore.h"

namespace fs = std::filesystem;
using base::Bytes;
using base::DefaultsStore;

namespace {

fs::path freshFolder() {
    char pattern[] = "/tmp/quorvel-defaults-XXXXXX";
    return fs::path(mkdtemp(pattern));
}

// Every type the store keeps, with values that are easy to get wrong on the way through JSON.
void writeAllTypes(DefaultsStore& store, const std::string& prefix) {
    ASSERT_TRUE(store.set(prefix + "bool", true));
    ASSERT_TRUE(store.set(prefix + "falseBool", false));
    ASSERT_TRUE(store.set(prefix + "int", int64_t{-9'007'199'254'740'993}));
    ASSERT_TRUE(store.set(prefix + "double", 0.1));
    ASSERT_TRUE(store.set(prefix + "wholeDouble", 3.0));
    ASSERT_TRUE(store.set(prefix + "string", std::string("caf\u00e9 \"quoted\"\n\u2603")));
    ASSERT_TRUE(store.set(prefix + "emptyList", std::vector<std::string>{}));
    ASSERT_TRUE(store.set(prefix + "list", std::vector<std::string>{"org.example.App", ""}));
    ASSERT_TRUE(store.set(prefix + "bytes", Bytes{{0, 255, 10, 34}}));
}

void expectAllTypes(const DefaultsStore& store, const std::string& prefix) {
    EXPECT_EQ(store.object(prefix + "bool"), base::DefaultsValue(true));
    EXPECT_EQ(store.object(prefix + "falseBool"), base::DefaultsValue(false));
    EXPECT_EQ(store.object(prefix + "int"), base::DefaultsValue(int64_t{-9'007'199'254'740'993}));
    EXPECT_EQ(store.object(prefix + "double"), base::DefaultsValue(0.1));
    EXPECT_EQ(store.object(prefix + "wholeDouble"), base::DefaultsValue(3.0));
    EXPECT_EQ(store.object(prefix + "string"),
              base::DefaultsValue(std::string("caf\u00e9 \"quoted\"\n\u2603")));
    EXPECT_EQ(store.object(prefix + "emptyList"), base::DefaultsValue(std::vector<std::string>{}));
    EXPECT_EQ(store.object(prefix + "list"),
              base::DefaultsValue(std::vector<std::string>{"org.example.App", ""}));
    EXPECT_EQ(store.object(prefix + "bytes"), base::DefaultsValue(Bytes{{0, 255, 10, 34}}));
}

// Runs in the child process started by RoundTripAcrossProcesses; skipped otherwise.
TEST(DefaultsStoreChild, ReadsParentAndWritesBack) {
    const char* file = std::getenv("QUORVEL_DEFAULTS_CHILD_FILE");
    if (!file) GTEST_SKIP() << "runs only as the child of the round-trip test";
    DefaultsStore store{fs::path(file)};
    expectAllTypes(store, "parent.");
    writeAllTypes(store, "child.");
}

TEST(DefaultsStore, RoundTripAcrossProcesses) {
    fs::path folder = freshFolder();
    fs::path file = folder / "suite.json";
    {
        DefaultsStore store{file};
        writeAllTypes(store, "parent.");
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("QUORVEL_DEFAULTS_CHILD_FILE", file.c_str(), 1);
        execl("/proc/self/exe", "child", "--gtest_filter=DefaultsStoreChild.*", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child process failed to read or write the suite";

    DefaultsStore store{file};
    expectAllTypes(store, "parent.");
    expectAllTypes(store, "child.");
    fs::remove_all(folder);
}

TEST(DefaultsStore, TypedReadersFollowTheConversionRules) {
    fs::path folder = freshFolder();
    DefaultsStore store{folder / "rules.json"};
    store.set("b", true);
    store.set("i", int64_t{42});
    store.set("d", 2.9);
    store.set("negD", -2.9);
    store.set("hugeD", 1e300);
    store.set("s", std::string(" -17 "));
    store.set("word", std::string("12abc"));
    store.set("list", std::vector<std::string>{"a"});

    struct Case {
        const char* key;
        std::optional<bool> boolean;
        std::optional<int64_t> integer;
        std::optional<int64_t> stored;
    };
    const Case cases[] = {
        {"b", true, 1, std::nullopt},
        {"i", std::nullopt, 42, 42},
        {"d", std::nullopt, 2, std::nullopt},
        {"negD", std::nullopt, -2, std::nullopt},
        {"hugeD", std::nullopt, std::nullopt, std::nullopt},
        {"s", std::nullopt, -17, std::nullopt},
        {"word", std::nullopt, std::nullopt, std::nullopt},
        {"list", std::nullopt, std::nullopt, std::nullopt},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.boolean(c.key), c.boolean) << c.key;
        EXPECT_EQ(store.integer(c.key), c.integer) << c.key;
        EXPECT_EQ(store.storedInteger(c.key), c.stored) << c.key;
    }
    EXPECT_EQ(store.integerOrZero("word"), 0);
    EXPECT_EQ(store.number("i"), 42.0);
    EXPECT_EQ(store.string("i"), "42");
    EXPECT_EQ(store.string("b"), std::nullopt);
    EXPECT_EQ(store.stringList("s"), std::nullopt);
    EXPECT_TRUE(store.remove("i"));
    EXPECT_EQ(store.object("i"), std::nullopt);
    fs::remove_all(folder);
}

TEST(DefaultsStore, UnreadableFileReadsEmptyAndIsReplacedOnWrite) {
    fs::path folder = freshFolder();
    fs::path file = folder / "broken.json";
    std::ofstream(file) << "{ not json";
    DefaultsStore store{file};
    EXPECT_EQ(store.object("anything"), std::nullopt);
    {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, "{ not json");  // untouched until the first write
    }
    EXPECT_TRUE(store.set("k", std::string("v")));
    DefaultsStore again{file};
    EXPECT_EQ(again.string("k"), "v");
    // The atomic write leaves no temporary file behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);
    fs::remove_all(folder);
}

TEST(DefaultsStore, SuiteNamesAreValidated) {
    fs::path folder = freshFolder();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    for (const char* bad : {"", ".", "..", "../escape", "a/b", "with space", "semi;colon"})
        EXPECT_EQ(DefaultsStore::suite(bad), nullptr) << bad;
    auto suite = DefaultsStore::suite("org.example.tests_1-2");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite, DefaultsStore::suite("org.example.tests_1-2"));  // one instance per name
    EXPECT_EQ(suite->file().parent_path().parent_path(), folder);
    EXPECT_TRUE(suite->set("x", true));
    EXPECT_TRUE(fs::exists(suite->file()));
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder);
}

}  // namespace
