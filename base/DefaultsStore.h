#pragma once
// Typed user defaults: one JSON file per suite under $XDG_CONFIG_HOME/quorvel/ (else
// ~/.config/quorvel/), "<suite>.json", the standard store being "standard.json". Values keep
// their types (a Boolean comes back a Boolean, an empty list an empty list). Every set() or
// remove() rewrites the file atomically (temporary file + rename). Any thread; internally locked.
// A file that cannot be parsed is left untouched on disk until the first write and reads as empty.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

struct Bytes {
    std::vector<uint8_t> data;
    bool operator==(const Bytes&) const = default;
};

using DefaultsValue =
    std::variant<bool, int64_t, double, std::string, std::vector<std::string>, Bytes>;

class DefaultsStore {
public:
    // Loads (or starts) the store kept in the given file.
    explicit DefaultsStore(std::filesystem::path file);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // The folder that holds the suites.
    static std::filesystem::path directory();
    // The standard store, one per process.
    static std::shared_ptr<DefaultsStore> standard();
    // The named suite; none when the name is outside [A-Za-z0-9._-]+ (or is "." / "..") or its
    // folder cannot be created. One instance per suite name per process.
    static std::shared_ptr<DefaultsStore> suite(std::string_view name);

    const std::filesystem::path& file() const { return file_; }

    std::optional<DefaultsValue> object(const std::string& key) const;
    // A stored Boolean only; any other type reads as none.
    std::optional<bool> boolean(const std::string& key) const;
    // Integer conversion: an integer as is; a double truncated toward zero (when in range); a
    // Boolean as 0 or 1; a string holding a decimal integer (optional sign, surrounding blanks);
    // otherwise none.
    std::optional<int64_t> integer(const std::string& key) const;
    // integer(key) or 0, like the platform's integer lookup.
    int64_t integerOrZero(const std::string& key) const { return integer(key).value_or(0); }
    // A stored integer only (no conversion); for settings that take a stored integer as is.
    std::optional<int64_t> storedInteger(const std::string& key) const;
    // A number as double: double or integer; none otherwise.
    std::optional<double> number(const std::string& key) const;
    // A stored string; a number reads as its decimal text; other types none.
    std::optional<std::string> string(const std::string& key) const;
    // A stored list of strings only.
    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    std::optional<Bytes> bytes(const std::string& key) const;

    // Returns false when the file could not be written (the value is kept in memory).
    bool set(const std::string& key, DefaultsValue value);
    bool remove(const std::string& key);
    // Re-reads the file (another process may have written it).
    void reload();

private:
    bool saveLocked() const;
    void loadLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue> values_;
};

}  // namespace base
