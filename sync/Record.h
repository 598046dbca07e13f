#pragma once
// What the sync engine moves between this machine and the server: records (one pinboard or
// clip each), their typed fields, and the change tag the server gave the last version we know.
//
// Value types; safe to copy between threads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace syncing {

// A point in time, seconds since 1970 (kept apart from plain numbers so that a date field and
// an integer field stay distinct on the wire).
struct Date {
    double seconds = 0;
    bool operator==(const Date&) const = default;
};

// An image that travels with its record. On a send, `path` is the local file and `digest` the
// server's digest of the attachment we last exchanged (a back end sends only a reference when
// the file still has it). On a fetch, `path` is the downloaded file (owned by the receiver,
// who removes it) and `digest` the server's.
struct ImageFile {
    std::string path;
    std::string digest;
    bool operator==(const ImageFile&) const = default;
};

using FieldValue = std::variant<std::string, int64_t, Date, ImageFile>;

struct Record {
    std::string zone;
    std::string uuid;  // the record name: the pinboard's or clip's uuid
    std::string type;  // "Folder", "Clip", or whatever another program stored
    std::map<std::string, FieldValue> fields;
    std::string tag;  // the server's change tag of the version this record is based on

    const std::string* string(const std::string& name) const;
    std::optional<int64_t> integer(const std::string& name) const;
    std::optional<double> date(const std::string& name) const;
    const ImageFile* image(const std::string& name) const;

    bool operator==(const Record&) const = default;
};

// The record's system fields as this program keeps them per uuid (the store's sync table):
// type, change tag and the server's image digest, as a small JSON object.
struct SystemFields {
    std::string type;
    std::string tag;
    std::string imageDigest;

    std::vector<uint8_t> encode() const;
    // None for bytes that are not such an object.
    static std::optional<SystemFields> decode(const std::vector<uint8_t>& bytes);
    bool operator==(const SystemFields&) const = default;
};

// One queued change: a save (built from the current row when it is sent) or a deletion.
struct PendingChange {
    enum class Kind { save, remove };
    Kind kind = Kind::save;
    std::string uuid;
    bool operator==(const PendingChange&) const = default;
};

}  // namespace syncing
