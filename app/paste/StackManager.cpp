#include "app/paste/StackManager.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "app/feedback/HUD.h"
#include "app/paste/PasteService.h"
#include "base/DefaultsStore.h"
#include "base/Shared.h"
#include "core/ClipStore.h"

namespace app {
namespace {

base::Installed<StackManager> gShared{"StackManager"};

// An optional sign, then decimal digits only, within 64 bits.
std::optional<int64_t> parseId(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::string normalized = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    auto [end, error] =
        std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    if (error != std::errc() || end != normalized.data() + normalized.size()) return std::nullopt;
    return value;
}

}  // namespace

StackManager::StackManager(base::DefaultsStore& defaults, core::ClipStore& store,
                           PasteService& paste)
    : defaults_(defaults), store_(store), paste_(paste) {
    if (auto stored = defaults_.stringList(kDefaultsKey)) {
        for (const std::string& entry : *stored)
            if (auto id = parseId(entry)) itemIds_.push_back(*id);
    }
}

StackManager& StackManager::shared() {
    return gShared.get();
}
void StackManager::install(StackManager* stack) {
    gShared.install(stack);
}

bool StackManager::contains(int64_t id) const {
    return std::find(itemIds_.begin(), itemIds_.end(), id) != itemIds_.end();
}

void StackManager::add(int64_t id) {
    if (contains(id)) return;
    itemIds_.push_back(id);
    save();
    HUD::show("Added to stack (" + std::to_string(itemIds_.size()) + ")", "square.stack.3d.up");
}

void StackManager::remove(int64_t id) {
    itemIds_.erase(std::remove(itemIds_.begin(), itemIds_.end(), id), itemIds_.end());
    save();
}

void StackManager::pasteNext() {
    while (!itemIds_.empty()) {
        const int64_t id = itemIds_.front();
        std::optional<core::ClipItem> clip = store_.clip(id);
        const std::size_t count = itemIds_.size();
        itemIds_.erase(itemIds_.begin());
        save();
        if (!clip || clip->deleted) continue;
        // A clip that could not be pasted (its files are gone) leaves the paste service's own
        // message on screen instead of a count of pastes that did not happen.
        if (!paste_.paste(*clip, true)) return;
        if (count < 2)
            HUD::show("Stack finished", "square.stack.3d.up");
        else
            HUD::show("Pasted \u2014 " + std::to_string(count - 1) + " left in stack",
                      "square.stack.3d.up");
        return;
    }
    HUD::show("Paste stack is empty", "square.stack.3d.up.slash");
}

void StackManager::save() {
    std::vector<std::string> strings;
    strings.reserve(itemIds_.size());
    for (int64_t id : itemIds_) strings.push_back(std::to_string(id));
    defaults_.set(kDefaultsKey, std::move(strings));
    emit itemIdsChanged();
}

}  // namespace app
