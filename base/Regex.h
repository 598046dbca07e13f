#pragma once
// A compiled ICU regular expression. A value built once (typically a function-local static) and
// then used from any thread: the compiled pattern is immutable and every call makes its own
// matcher over its own copy of the input, so no matcher outlives its input.
//
// Offsets in Match are byte offsets into the UTF-8 input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Regex {
public:
    enum Flags : uint32_t {
        kNone = 0,
        kCaseInsensitive = 1u << 0,
        kMultiline = 1u << 1,  // ^ and $ at line boundaries
        kDotAll = 1u << 2,
    };

    struct Group {
        bool matched = false;
        std::size_t begin = 0;  // bytes
        std::size_t end = 0;
        std::string text;
    };
    struct Match {
        std::vector<Group> groups;  // [0] is the whole match
        std::size_t begin() const { return groups[0].begin; }
        std::size_t end() const { return groups[0].end; }
        const std::string& text() const { return groups[0].text; }
    };

    // An invalid pattern yields an object whose valid() is false and that matches nothing;
    // error() tells why.
    explicit Regex(std::string_view pattern, uint32_t flags = kNone);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool valid() const;
    const std::string& error() const;

    // The whole input matches.
    bool fullMatch(std::string_view text) const;
    // Some part of the input matches.
    bool search(std::string_view text) const;
    std::optional<Match> firstMatch(std::string_view text) const;
    std::vector<Match> allMatches(std::string_view text) const;
    // ICU replacement syntax ($1, \$).
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace base
