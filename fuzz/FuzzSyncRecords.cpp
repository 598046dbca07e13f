// What a sync server hands us is outside input. Any bytes: a record decoded from them has an id
// of ours, and encoding it again gives back the same record; the engine's saved state and a
// record's system fields read any bytes without a crash.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "sync/Record.h"
#include "sync/RecordCodec.h"
#include "sync/SyncEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    (void)syncing::SyncEngine::isReadableState(bytes);
    (void)syncing::SystemFields::decode(bytes);

    const auto document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    const auto record = syncing::decodeDocument(document, "quorvel");
    if (!record) return 0;
    fuzzing::check(syncing::isRecordId(record.value().uuid), "a decoded record has our id shape");

    syncing::Record plain = record.value();
    plain.fields.erase(syncing::kImageAttachment);  // travels as an attachment, not a field
    const auto again = syncing::decodeDocument(syncing::encodeDocument(plain), "quorvel");
    fuzzing::check(again.ok(), "an encoded record decodes");
    fuzzing::check(again.value() == plain, "a record survives encoding unchanged");
    return 0;
}
