#include "app/palette/PickerFilter.h"

#include <utility>

#include "app/cards/CardStyle.h"

namespace app {

PickerFilter PickerFilter::folder(core::ClipFolder folder, std::string path) {
    PickerFilter f(Case::folder);
    f.folder_ = std::move(folder);
    f.text_ = std::move(path);
    return f;
}

PickerFilter PickerFilter::tag(std::string name) {
    PickerFilter f(Case::tag);
    f.text_ = std::move(name);
    return f;
}

PickerFilter PickerFilter::kind(core::ClipKind kind) {
    PickerFilter f(Case::kind);
    f.kind_ = kind;
    return f;
}

PickerFilter PickerFilter::app(std::string name) {
    PickerFilter f(Case::app);
    f.text_ = std::move(name);
    return f;
}

std::string kindLabel(core::ClipKind kind) {
    switch (kind) {
        case core::ClipKind::text:
            return "Text";
        case core::ClipKind::image:
            return "Images";
        case core::ClipKind::ocr:
            return "Screen OCR";
        case core::ClipKind::file:
            return "Files";
    }
    return "Text";
}

std::string PickerFilter::label() const {
    switch (case_) {
        case Case::folder:
            return text_;
        case Case::tag:
            return "#" + text_;
        case Case::kind:
            return kindLabel(kind_);
        case Case::app:
            return text_;
        case Case::clipboard:
            return "Clipboard";
        case Case::snippets:
            return "Snippets";
        case Case::stack:
            return "Stack";
        case Case::emoji:
            return "Emoji";
    }
    return {};
}

std::string PickerFilter::key() const {
    switch (case_) {
        case Case::folder:
            return "folder:" + std::to_string(folder_.id);
        case Case::tag:
            return "tag:" + text_;
        case Case::kind:
            return "kind:" + std::string(core::rawValue(kind_));
        case Case::app:
            return "app:" + text_;
        case Case::clipboard:
            return "clipboard";
        case Case::snippets:
            return "snippets";
        case Case::stack:
            return "stack";
        case Case::emoji:
            return "emoji";
    }
    return {};
}

kit::Color PickerFilter::color() const {
    using kit::ColorToken;
    switch (case_) {
        case Case::folder:
            return CardStyle::folderColor(folder_, text_);
        case Case::tag:
        case Case::app:
            return CardStyle::palette(text_);
        case Case::kind:
            switch (kind_) {
                case core::ClipKind::text:
                    return ColorToken::Orange;
                case core::ClipKind::image:
                    return ColorToken::Pink;
                case core::ClipKind::ocr:
                    return ColorToken::Purple;
                case core::ClipKind::file:
                    return ColorToken::Teal;
            }
            return ColorToken::Orange;
        case Case::clipboard:
            return ColorToken::Secondary;
        case Case::snippets:
            return ColorToken::Yellow;
        case Case::stack:
            return ColorToken::Mint;
        case Case::emoji:
            return ColorToken::Pink;
    }
    return ColorToken::Secondary;
}

}  // namespace app
