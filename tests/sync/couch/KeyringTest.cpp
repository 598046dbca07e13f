// One contract for the places the sync password can live: the in-memory fake and the desktop's
// Secret Service through qtkeychain (run by tests/sync/with-keyring.sh inside a private D-Bus
// session with a throw-away keyring).
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "sync/couch/KeychainSecretStore.h"
#include "sync/memory/MemorySecretStore.h"
#include "tests/support/QtEnvironment.h"

namespace syncing {
namespace {

[[maybe_unused]] auto* const kEnvironment =
    testsupport::addQtOffscreenEnvironment<QCoreApplication>();

template <typename T>
class SecretStoreContract : public ::testing::Test {
protected:
    T store;
    const std::string key = "alice@https://sync.example/quorvel-" + std::to_string(::getpid());
};

using Stores = ::testing::Types<MemorySecretStore, KeychainSecretStore>;
TYPED_TEST_SUITE(SecretStoreContract, Stores);

TYPED_TEST(SecretStoreContract, WritesReadsReplacesAndRemoves) {
    auto& store = this->store;
    const auto none = store.password(this->key);
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_FALSE(none.value().has_value());

    ASSERT_TRUE(store.setPassword(this->key, "first pässword").ok());
    EXPECT_EQ(store.password(this->key).value(), std::optional<std::string>("first pässword"));
    ASSERT_TRUE(store.setPassword(this->key, "second").ok());
    EXPECT_EQ(store.password(this->key).value(), std::optional<std::string>("second"));
    // Keys are apart: another server or user has no password.
    EXPECT_FALSE(store.password(this->key + "-other").value().has_value());

    ASSERT_TRUE(store.removePassword(this->key).ok());
    EXPECT_FALSE(store.password(this->key).value().has_value());
    EXPECT_TRUE(store.removePassword(this->key).ok());  // removing nothing is no error
}

// docs/sync-setup.md tells users to store the password with secret-tool: what it stores is what
// the program reads.
TEST(KeychainInterop, ReadsThePasswordSecretToolStoredAsTheSetupGuideSays) {
    if (QStandardPaths::findExecutable("secret-tool").isEmpty())
        GTEST_SKIP() << "secret-tool missing: run scripts/install-deps.sh";
    const QString key = "alice@https://sync.example.org/quorvel";
    QProcess tool;
    tool.start("secret-tool", {"store", "--label=Quorvel sync", "xdg:schema", "org.qt.keychain",
                               "server", "Quorvel sync", "user", key, "type", "plaintext"});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write("stored by secret-tool");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0);
    KeychainSecretStore store;
    const auto read = store.password(key.toStdString());
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), std::optional<std::string>("stored by secret-tool"));
    (void)store.removePassword(key.toStdString());
}

TEST(KeychainWithoutKeyring, SaysUnavailableInsteadOfFallingBackToAFile) {
    // No session bus to reach (each test runs in its own process, so the bus is not yet
    // connected here): the read fails with "unavailable" and nothing is written anywhere.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    KeychainSecretStore store;
    const auto result = store.password("anything");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorCode::unavailable);
}

}  // namespace
}  // namespace syncing
