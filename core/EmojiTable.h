#pragma once
// The raw rows of the built-in emoji table (EmojiTable.cpp), private to EmojiCatalog: static
// constant data, safe to read from any thread.

#include <span>

namespace core::detail {

struct EmojiRow {
    const char* character;  // UTF-8
    const char* name;
    const char* keywords;  // separated by single spaces; empty for none
};

std::span<const EmojiRow> emojiRows();

}  // namespace core::detail
