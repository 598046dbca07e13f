#include "sync/RecordCodec.h"

#include "base/Uuid.h"

namespace syncing {

using nlohmann::json;

bool isRecordId(const std::string& id) {
    return base::isProgramMadeIdentity(id);
}

json encodeDocument(const Record& record) {
    json fields = json::object();
    for (const auto& [name, value] : record.fields) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            fields[name] = {{"t", "string"}, {"v", *text}};
        } else if (const auto* number = std::get_if<int64_t>(&value)) {
            fields[name] = {{"t", "int64"}, {"v", *number}};
        } else if (const auto* date = std::get_if<Date>(&value)) {
            fields[name] = {{"t", "date"}, {"v", date->seconds}};
        }
        // Images go as the attachment.
    }
    json document = {{"_id", record.uuid}, {"recordType", record.type}, {"fields", fields}};
    if (!record.tag.empty()) document["_rev"] = record.tag;
    return document;
}

std::optional<int64_t> imageLength(const json& document) {
    const auto attachments = document.find("_attachments");
    if (attachments == document.end() || !attachments->is_object()) return std::nullopt;
    const auto image = attachments->find(kImageAttachment);
    if (image == attachments->end() || !image->is_object()) return std::nullopt;
    const auto length = image->find("length");
    if (length == image->end() || !length->is_number_integer()) return std::nullopt;
    if (length->is_number_unsigned() && length->get<uint64_t>() > uint64_t(INT64_MAX))
        return INT64_MAX;
    return length->get<int64_t>();
}

Result<Record> decodeDocument(const json& document, const std::string& zone) {
    if (!document.is_object()) return makeError(ErrorCode::invalidArgument, "not an object");
    const auto id = document.find("_id");
    if (id == document.end() || !id->is_string() || !isRecordId(id->get<std::string>()))
        return makeError(ErrorCode::invalidArgument, "not a record id");
    const auto type = document.find("recordType");
    if (type == document.end() || !type->is_string() || type->get<std::string>().empty())
        return makeError(ErrorCode::invalidArgument, "no record type");
    Record record;
    record.zone = zone;
    record.uuid = id->get<std::string>();
    record.type = type->get<std::string>();
    if (const auto rev = document.find("_rev"); rev != document.end() && rev->is_string())
        record.tag = rev->get<std::string>();

    const auto fields = document.find("fields");
    if (fields != document.end()) {
        if (!fields->is_object())
            return makeError(ErrorCode::invalidArgument, "fields not an object");
        for (const auto& [name, field] : fields->items()) {
            if (!field.is_object()) continue;
            const auto t = field.find("t");
            const auto v = field.find("v");
            if (t == field.end() || v == field.end() || !t->is_string()) continue;
            const std::string kind = t->get<std::string>();
            if (kind == "string" && v->is_string()) {
                record.fields[name] = v->get<std::string>();
            } else if (kind == "int64" && v->is_number_integer() &&
                       !(v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX))) {
                record.fields[name] = v->get<int64_t>();
            } else if (kind == "date" && v->is_number()) {
                const double seconds = v->get<double>();
                // Beyond a few thousand years a time is noise, and it would sort before or
                // after every real edit for good.
                if (seconds > -1e11 && seconds < 1e11) record.fields[name] = Date{seconds};
            }
        }
    }

    const auto attachments = document.find("_attachments");
    if (attachments != document.end() && attachments->is_object()) {
        const auto image = attachments->find(kImageAttachment);
        if (image != attachments->end()) {
            const auto digest = image->is_object() ? image->find("digest") : image->end();
            if (digest == image->end() || !digest->is_string())
                return makeError(ErrorCode::invalidArgument, "image without digest");
            const auto length = imageLength(document);
            if (!length || *length < 0 || *length > kMaxImageBytes)
                return makeError(ErrorCode::invalidArgument, "image too large");
            record.fields[kImageAttachment] = ImageFile{"", digest->get<std::string>()};
        }
    }
    return record;
}

}  // namespace syncing
