#pragma once
// A real CouchDB-compatible server for tests and benchmarks: pouchdb-server (installed by
// scripts/install-deps.sh into tests/sync/server), in memory, on loopback at a free port, with
// its own temporary folder and an admin in its config (without one everyone is admin). Stopped
// by its process id; it also dies with the test process.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace app::testing {

class PouchServer {
public:
    static constexpr const char* kAdmin = "admin";
    static constexpr const char* kAdminPassword = "admin-test-password-7Qx";

    // The installed server program, or none.
    static std::optional<std::string> program() {
        const std::string path = QUORVEL_POUCHDB_SERVER;
        if (std::filesystem::exists(path)) return path;
        return std::nullopt;
    }

    PouchServer() {
        char pattern[] = "/tmp/quorvel-pouchdb-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::ofstream(folder_ / "config.json")
            << R"({"admins":{")" << kAdmin << R"(":")" << kAdminPassword << R"("}})";
    }
    ~PouchServer() {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Starts the server and waits until it takes connections (false when it did not).
    bool start() {
        const auto path = program();
        if (!path) return false;
        port_ = freePort();
        const std::string port = std::to_string(port_);
        const std::string config = (folder_ / "config.json").string();
        const std::string log = (folder_ / "server.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::chdir(folder_.c_str()) != 0) ::_exit(127);
            std::FILE* out = std::fopen(log.c_str(), "w");
            if (out) {
                ::dup2(::fileno(out), 1);
                ::dup2(::fileno(out), 2);
            }
            ::execl(path->c_str(), path->c_str(), "--in-memory", "--host", "127.0.0.1", "--port",
                    port.c_str(), "-c", config.c_str(), "-n", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 300; ++i) {
            if (accepts()) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string url(const std::string& database) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + database;
    }
    int port() const { return port_; }

private:
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    bool accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace app::testing
