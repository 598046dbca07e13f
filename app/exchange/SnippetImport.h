#pragma once
// SnippetImport: brings snippets from other text expanders' export files into the store: JSON
// exports (an array of entries, or an object with "snippets" or "matches") and Espanso match
// files, read line by line without a YAML parser. Each entry with a text becomes one snippet
// through ClipStore::createSnippet; there is no duplicate test.
//
// An identity over borrowed collaborators, which must outlive it; shared() is the
// application's instance, installed by the composition root. Main thread only. parse() is a pure
// function, safe from any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class ClipStore;
}

namespace app {

class FilePicker;

class SnippetImport {
public:
    struct Parsed {
        std::string name;
        std::string text;
        std::optional<std::string> keyword;
        bool operator==(const Parsed&) const = default;
    };

    SnippetImport(core::ClipStore& store, FilePicker& picker);
    SnippetImport(const SnippetImport&) = delete;
    SnippetImport& operator=(const SnippetImport&) = delete;

    // The installed instance; asking before installation ends the process with a message.
    static SnippetImport& shared();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(SnippetImport* import);

    // Shows the open panel and returns at once; `completion` runs once on the main thread with
    // the number of snippets created (0 when cancelled or when the file cannot be read).
    void run(std::function<void(int count)> completion);

    // The entries of a file's bytes. A "yml" or "yaml" extension (any case) reads the line
    // form; anything else reads JSON, and falls back to the line form when the bytes are not
    // a JSON array or object.
    static std::vector<Parsed> parse(std::string_view data, std::string_view extension);

private:
    core::ClipStore& store_;
    FilePicker& picker_;
};

}  // namespace app
