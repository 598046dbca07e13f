#pragma once
// Long texts that mix everything synthetic typing must get right: ASCII in both shift levels,
// accented Latin, Cyrillic, CJK, emoji beyond the basic plane, line breaks and tabs, with more
// distinct characters than a key map has empty keycodes. Deterministic for a seed, so a text that
// arrived garbled can be typed again. Test and benchmark support; values, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct MixedText {
    std::string text;     // what is typed
    std::string arrives;  // what a Qt window reports for it (Return as "\r")
    std::size_t characters = 0;
};

inline MixedText mixedText(std::uint32_t seed, std::size_t characters) {
    // One entry is one character (a code point) of the text.
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> out;
        // 'z' and 'Z' are left to the user.
        for (char c = 'a'; c <= 'y'; ++c) out.emplace_back(1, c);
        for (char c = 'A'; c <= 'Y'; ++c) out.emplace_back(1, c);
        for (const char* s : {"0", "1", "7", "9", " ", " ", " ", " ", ".",  ",", "!", "?",
                              "@", "#", "(", ")", "~", "|", "{", "}", "\"", ":", "+", "_"})
            out.emplace_back(s);
        for (const char* s :
             {"é", "è", "ê", "ë", "à", "â", "ä", "å", "æ", "ç", "ñ", "ö", "ø", "ô", "ü", "ù",
              "û", "ß", "É", "À", "Ü", "Ö", "Å", "Ç", "œ", "Œ", "ł", "ś", "ž", "č", "ğ", "ı",
              "—", "–", "€", "£", "¥", "°", "«", "»", "“", "”", "…", "→", "✓", "✗"})
            out.emplace_back(s);
        for (const char* s : {"п", "р", "и", "в", "е", "т", "м", "Ж", "Я", "ю"})
            out.emplace_back(s);
        for (const char* s : {"日", "本", "語", "東", "京", "中", "文", "字", "한", "국", "の",
                              "テ", "キ", "ス", "ト"})
            out.emplace_back(s);
        for (const char* s : {"😀", "👍", "🎉", "🚀", "🐍", "🍕", "❤"}) out.emplace_back(s);
        out.emplace_back("\n");
        out.emplace_back("\t");
        return out;
    }();
    MixedText result;
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < characters; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::string& c = pool[(state >> 8) % pool.size()];
        result.text += c;
        result.arrives += c == "\n" ? std::string("\r") : c;
    }
    result.characters = characters;
    return result;
}

}  // namespace testsupport
