#include "sync/Record.h"

#include <nlohmann/json.hpp>

namespace syncing {

const std::string* Record::string(const std::string& name) const {
    const auto found = fields.find(name);
    return found == fields.end() ? nullptr : std::get_if<std::string>(&found->second);
}

std::optional<int64_t> Record::integer(const std::string& name) const {
    const auto found = fields.find(name);
    if (found == fields.end()) return std::nullopt;
    if (const auto* value = std::get_if<int64_t>(&found->second)) return *value;
    return std::nullopt;
}

std::optional<double> Record::date(const std::string& name) const {
    const auto found = fields.find(name);
    if (found == fields.end()) return std::nullopt;
    if (const auto* value = std::get_if<Date>(&found->second)) return value->seconds;
    return std::nullopt;
}

const ImageFile* Record::image(const std::string& name) const {
    const auto found = fields.find(name);
    return found == fields.end() ? nullptr : std::get_if<ImageFile>(&found->second);
}

std::vector<uint8_t> SystemFields::encode() const {
    nlohmann::json object = {{"type", type}, {"tag", tag}};
    if (!imageDigest.empty()) object["image"] = imageDigest;
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<SystemFields> SystemFields::decode(const std::vector<uint8_t>& bytes) {
    const auto object = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto type = object.find("type");
    const auto tag = object.find("tag");
    if (type == object.end() || !type->is_string() || tag == object.end() || !tag->is_string())
        return std::nullopt;
    SystemFields fields{type->get<std::string>(), tag->get<std::string>(), {}};
    if (const auto image = object.find("image"); image != object.end() && image->is_string())
        fields.imageDigest = image->get<std::string>();
    return fields;
}

}  // namespace syncing
