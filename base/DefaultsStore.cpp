#include "base/DefaultsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Log.h"
#include "base/Text.h"

namespace base {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// On-disk form: {"<key>": {"type": "<type>", "value": <value>}, ...}. The type tag keeps what
// JSON alone would blur (integer vs double, bytes vs string) and lets non-finite doubles,
// which JSON cannot hold as numbers, be written as the strings "nan", "inf" and "-inf".
constexpr const char* kBool = "bool";
constexpr const char* kInt = "int";
constexpr const char* kDouble = "double";
constexpr const char* kString = "string";
constexpr const char* kStrings = "strings";
constexpr const char* kBytes = "bytes";

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<uint8_t>& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out.push_back(kBase64Alphabet[v >> 18 & 63]);
        out.push_back(kBase64Alphabet[v >> 12 & 63]);
        out.push_back(kBase64Alphabet[v >> 6 & 63]);
        out.push_back(kBase64Alphabet[v & 63]);
    }
    if (i < data.size()) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < data.size()) v |= uint32_t(data[i + 1]) << 8;
        out.push_back(kBase64Alphabet[v >> 18 & 63]);
        out.push_back(kBase64Alphabet[v >> 12 & 63]);
        out.push_back(i + 1 < data.size() ? kBase64Alphabet[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict: padded, canonical length, no stray characters.
std::optional<std::vector<uint8_t>> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++pad;
                v <<= 6;
                continue;
            }
            int d = base64Value(c);
            if (d < 0 || pad > 0) return std::nullopt;
            v = v << 6 | static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

json encodeDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

std::optional<double> decodeDouble(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<double>::infinity();
        if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

json encode(const DefaultsValue& value) {
    json entry = json::object();
    std::visit(
        [&entry](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                entry["type"] = kBool;
                entry["value"] = v;
            } else if constexpr (std::is_same_v<T, int64_t>) {
                entry["type"] = kInt;
                entry["value"] = v;
            } else if constexpr (std::is_same_v<T, double>) {
                entry["type"] = kDouble;
                entry["value"] = encodeDouble(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                entry["type"] = kString;
                entry["value"] = v;
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                entry["type"] = kStrings;
                entry["value"] = v;
            } else {
                entry["type"] = kBytes;
                entry["value"] = base64Encode(v.data);
            }
        },
        value);
    return entry;
}

// None for an entry of unknown shape; such entries are skipped, the rest of the file is kept.
std::optional<DefaultsValue> decode(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto type = entry.find("type");
    auto value = entry.find("value");
    if (type == entry.end() || value == entry.end() || !type->is_string()) return std::nullopt;
    const auto& t = type->get_ref<const std::string&>();
    if (t == kBool) {
        if (value->is_boolean()) return DefaultsValue(value->get<bool>());
    } else if (t == kInt) {
        if (value->is_number_unsigned()) {
            // get<int64_t>() would wrap values above INT64_MAX.
            auto u = value->get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return DefaultsValue(static_cast<int64_t>(u));
        } else if (value->is_number_integer()) {
            return DefaultsValue(value->get<int64_t>());
        }
    } else if (t == kDouble) {
        if (auto d = decodeDouble(*value)) return DefaultsValue(*d);
    } else if (t == kString) {
        if (value->is_string()) return DefaultsValue(value->get<std::string>());
    } else if (t == kStrings) {
        if (!value->is_array()) return std::nullopt;
        std::vector<std::string> list;
        list.reserve(value->size());
        for (const auto& item : *value) {
            if (!item.is_string()) return std::nullopt;
            list.push_back(item.get<std::string>());
        }
        return DefaultsValue(std::move(list));
    } else if (t == kBytes) {
        if (!value->is_string()) return std::nullopt;
        if (auto data = base64Decode(value->get<std::string>())) return DefaultsValue(Bytes{*data});
    }
    return std::nullopt;
}

// JSON text must be UTF-8; repairing on the way in keeps the value in memory equal to the
// value a later process reads back.
DefaultsValue sanitized(DefaultsValue value) {
    if (auto* s = std::get_if<std::string>(&value)) {
        *s = text::repairUtf8(*s);
    } else if (auto* list = std::get_if<std::vector<std::string>>(&value)) {
        for (auto& item : *list) item = text::repairUtf8(item);
    }
    return value;
}

bool isValidSuiteName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

fs::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return "/tmp";
}

bool ensureDirectory(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) return false;
    // The suites hold the user's settings; keep them private.
    ::chmod(dir.c_str(), 0700);
    return fs::is_directory(dir, ec);
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the file so that a reader (or a crash) sees either the old or the new content, never
// a partial one: a temporary file in the same folder, flushed to disk, renamed over the target,
// then the folder flushed so the rename itself survives a power loss.
bool writeAtomically(const fs::path& file, const std::string& data) {
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!ensureDirectory(dir)) {
        logf("could not create defaults folder {}", dir.string());
        return false;
    }
    std::string tmpl = (dir / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0) {
        logf("could not create temporary file in {}: {}", dir.string(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmpl.c_str(), file.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        logf("could not write defaults file {}: {}", file.string(), std::strerror(savedErrno));
        return false;
    }
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::optional<int64_t> parseDecimalInteger(std::string_view s) {
    std::string trimmed = text::trimWhitespace(s);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN parses too.
    int64_t value = 0;
    for (char c : digits) {
        int d = c - '0';
        if (value < (std::numeric_limits<int64_t>::min() + d) / 10) return std::nullopt;
        value = value * 10 - d;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

std::string doubleText(double d) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

struct Registry {
    std::mutex mutex;
    std::map<fs::path, std::shared_ptr<DefaultsStore>> stores;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: stores may be used at exit
    return *r;
}

std::shared_ptr<DefaultsStore> storeFor(const fs::path& file) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.stores[file];
    if (!slot) slot = std::make_shared<DefaultsStore>(file);
    return slot;
}

}  // namespace

DefaultsStore::DefaultsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

std::filesystem::path DefaultsStore::directory() {
    // Read at every call: the XDG base directory rules ignore a relative value.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base = (xdg && *xdg == '/') ? fs::path(xdg) : homeDirectory() / ".config";
    return base / "quorvel";
}

std::shared_ptr<DefaultsStore> DefaultsStore::standard() {
    // Keyed by file, so a changed XDG_CONFIG_HOME gets the store of the new folder, while each
    // file still has exactly one in-memory copy in the process.
    return storeFor(directory() / "standard.json");
}

std::shared_ptr<DefaultsStore> DefaultsStore::suite(std::string_view name) {
    if (!isValidSuiteName(name)) return nullptr;
    fs::path dir = directory();
    if (!ensureDirectory(dir)) return nullptr;
    return storeFor(dir / (std::string(name) + ".json"));
}

std::optional<DefaultsValue> DefaultsStore::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> DefaultsStore::boolean(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const bool* b = std::get_if<bool>(&it->second)) return *b;
    return std::nullopt;
}

std::optional<int64_t> DefaultsStore::integer(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const DefaultsValue& v = it->second;
    if (const int64_t* i = std::get_if<int64_t>(&v)) return *i;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (const double* d = std::get_if<double>(&v)) {
        // [-2^63, 2^63): both bounds are exact doubles; NaN fails both comparisons.
        if (*d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return static_cast<int64_t>(*d);
        return std::nullopt;
    }
    if (const std::string* s = std::get_if<std::string>(&v)) return parseDecimalInteger(*s);
    return std::nullopt;
}

std::optional<int64_t> DefaultsStore::storedInteger(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return *i;
    return std::nullopt;
}

std::optional<double> DefaultsStore::number(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const double* d = std::get_if<double>(&it->second)) return *d;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string> DefaultsStore::string(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return std::to_string(*i);
    if (const double* d = std::get_if<double>(&it->second)) return doubleText(*d);
    return std::nullopt;
}

std::optional<std::vector<std::string>> DefaultsStore::stringList(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* list = std::get_if<std::vector<std::string>>(&it->second)) return *list;
    return std::nullopt;
}

std::optional<Bytes> DefaultsStore::bytes(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const Bytes* b = std::get_if<Bytes>(&it->second)) return *b;
    return std::nullopt;
}

bool DefaultsStore::set(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_[text::repairUtf8(key)] = sanitized(std::move(value));
    return saveLocked();
}

bool DefaultsStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    return saveLocked();
}

void DefaultsStore::reload() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

bool DefaultsStore::saveLocked() const {
    json root = json::object();
    for (const auto& [key, value] : values_) root[key] = encode(value);
    std::string data;
    try {
        data = root.dump(1, '\t', false, json::error_handler_t::replace);
    } catch (const std::exception&) {
        return false;
    }
    data.push_back('\n');
    return writeAtomically(file_, data);
}

void DefaultsStore::loadLocked() {
    values_.clear();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;  // absent: an empty store
    std::stringstream buffer;
    buffer << in.rdbuf();
    // parse(..., nullptr, false) reports malformed text as a discarded value instead of throwing.
    json root = json::parse(buffer.str(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        logf("defaults file {} is not readable; starting empty", file_.string());
        return;
    }
    for (const auto& [key, entry] : root.items()) {
        if (auto value = decode(entry)) values_.emplace(key, std::move(*value));
    }
}

}  // namespace base
