// What CouchTransport refuses before it sends anything: URLs that would send the login in the
// clear to another machine, carry credentials, or name no database; and a server whose
// certificate nobody vouches for (a TLS server on loopback with a self-signed certificate
// receives no request).
#include <QCoreApplication>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "sync/couch/CouchTransport.h"
#include "tests/support/QtEnvironment.h"

namespace syncing {
namespace {

[[maybe_unused]] auto* const kEnvironment =
    testsupport::addQtOffscreenEnvironment<QCoreApplication>();

struct UrlCase {
    std::string name;
    QString url;
    bool accepted;
};

class ServerUrls : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ServerUrls, AreAcceptedOnlyWhenTheLoginCannotLeakOnTheWay) {
    CouchTransport::Settings settings;
    settings.url = GetParam().url;
    settings.user = "alice";
    settings.password = "pw";
    const auto transport = CouchTransport::create(settings);
    EXPECT_EQ(transport.ok(), GetParam().accepted);
    if (!transport.ok()) {
        EXPECT_EQ(transport.error().kind, ErrorCode::invalidArgument);
        EXPECT_EQ(transport.error().message.find("pw"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, ServerUrls,
    ::testing::Values(UrlCase{"Https", "https://sync.example.org/quorvel", true},
                      UrlCase{"HttpsWithPortAndPrefix", "https://example.org:6984/couch/q/", true},
                      UrlCase{"HttpLoopback", "http://127.0.0.1:5984/quorvel", true},
                      UrlCase{"HttpLoopbackRange", "http://127.8.9.10:5984/quorvel", true},
                      UrlCase{"HttpLocalhost", "http://localhost:5984/quorvel", true},
                      UrlCase{"HttpIpv6Loopback", "http://[::1]:5984/quorvel", true},
                      UrlCase{"HttpLan", "http://192.168.1.20:5984/quorvel", false},
                      UrlCase{"HttpName", "http://sync.example.org/quorvel", false},
                      UrlCase{"HttpLocalhostLookalike", "http://localhost.example.org/q", false},
                      UrlCase{"CredentialsInUrl", "https://alice:pw@sync.example.org/q", false},
                      UrlCase{"NoDatabase", "https://sync.example.org/", false},
                      UrlCase{"SystemDatabase", "https://sync.example.org/_users", false},
                      UrlCase{"Query", "https://sync.example.org/q?x=1", false},
                      UrlCase{"OtherScheme", "ftp://sync.example.org/q", false},
                      UrlCase{"NotAUrl", "quorvel", false}),
    [](const auto& row) { return row.param.name; });

TEST(CouchTls, ASelfSignedCertificateIsRefusedBeforeAnyRequestIsSent) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QTemporaryDir folder;
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                   folder.filePath("key.pem"), "-out", folder.filePath("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << "openssl (scripts/install-deps.sh installs it)";
    QFile certFile(folder.filePath("cert.pem"));
    QFile keyFile(folder.filePath("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    qint64 received = 0;
    int connections = 0;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
            ++connections;
            QObject::connect(socket, &QSslSocket::readyRead,
                             [&received, socket] { received += socket->readAll().size(); });
        }
    });

    CouchTransport::Settings settings;
    settings.url = QString("https://127.0.0.1:%1/quorvel").arg(server.serverPort());
    settings.user = "alice";
    settings.password = "secret-never-sent";
    settings.requestTimeout = std::chrono::milliseconds(5000);
    auto transport = CouchTransport::create(settings);
    ASSERT_TRUE(transport.ok());
    const auto identity = transport.value()->accountIdentity();
    ASSERT_FALSE(identity.ok());
    EXPECT_EQ(identity.error().kind, ErrorCode::unavailable);
    EXPECT_EQ(identity.error().message.find("secret-never-sent"), std::string::npos);
    EXPECT_EQ(received, 0);  // no request reached the server in the clear or encrypted

    // The same server, vouched for: now the request goes through (and gets no CouchDB answer).
    settings.extraCertificates = {QSslCertificate(configuration.localCertificate())};
    auto trusted = CouchTransport::create(settings);
    (void)trusted.value()->accountIdentity();
    EXPECT_GT(received, 0);
}

}  // namespace
}  // namespace syncing
