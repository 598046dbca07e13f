#pragma once
// The JSON form of a record on a CouchDB-compatible server, shared by CouchTransport and the
// in-memory server so that both read server input through the same checks:
//
//   {"_id": uuid, "_rev": tag, "recordType": "Clip",
//    "fields": {"text": {"t": "string", "v": "..."}, "pinned": {"t": "int64", "v": 1},
//               "modifiedAt": {"t": "date", "v": 1700000000.25}},
//    "_attachments": {"image": {...}}}
//
// The image travels as the attachment "image", never as a field. Stateless functions, any thread.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sync/Record.h"
#include "sync/Result.h"

namespace syncing {

// The largest image a fetched record may carry.
inline constexpr int64_t kMaxImageBytes = 256LL * 1024 * 1024;
inline constexpr const char* kImageAttachment = "image";

// Ids of our records: the uuid shapes this program makes (which also keeps "_design/",
// "_local/" and path-like ids out).
bool isRecordId(const std::string& id);

// The document body without "_attachments" (the back end adds them), with "_rev" when the
// record has a tag.
nlohmann::json encodeDocument(const Record& record);

// A fetched document as a record of `zone`. Fields of an unknown or mismatched type are left
// out (they read as absent). An attached image becomes an ImageFile with its digest and an
// empty path, for the back end to download. invalidArgument for documents that are no record
// of ours: an odd id, no record type, fields that are not an object, an image over
// kMaxImageBytes or without a digest.
Result<Record> decodeDocument(const nlohmann::json& document, const std::string& zone);

// The attachment's announced length, when the document has one.
std::optional<int64_t> imageLength(const nlohmann::json& document);

}  // namespace syncing
