#pragma once
// A corpus of clips shaped like what people copy: sentences and paragraphs of prose of varied
// length, URLs, code, e-mail addresses, shell commands and short tokens, over a vocabulary
// used with a Zipf law (a few words are everywhere, most are rare). The same seed always gives
// the same corpus. Shared by bench_store and the store's search tests.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorvel::corpus {

class RealisticCorpus {
public:
    explicit RealisticCorpus(uint32_t seed = 42) : random_(seed) {
        // Real words first: they take the top ranks, as in real text. Several share the
        // prefix "con", which users type as the start of many words.
        static const char* const common[] = {
            "the",        "of",       "and",      "to",        "in",       "is",       "you",
            "that",       "it",       "for",      "was",       "on",       "are",      "with",
            "as",         "be",       "this",     "have",      "from",     "or",       "one",
            "had",        "by",       "but",      "not",       "what",     "all",      "were",
            "we",         "when",     "your",     "can",       "said",     "there",    "use",
            "an",         "each",     "which",    "she",       "do",       "how",      "their",
            "if",         "will",     "up",       "other",     "about",    "out",      "many",
            "then",       "them",     "these",    "so",        "some",     "her",      "would",
            "make",       "like",     "him",      "into",      "time",     "has",      "look",
            "two",        "more",     "write",    "go",        "see",      "number",   "no",
            "way",        "could",    "people",   "my",        "than",     "first",    "water",
            "been",       "call",     "who",      "now",       "find",     "long",     "down",
            "day",        "did",      "get",      "come",      "made",     "may",      "part",
            "meeting",    "project",  "please",   "thanks",    "update",   "review",   "build",
            "server",     "error",    "file",     "release",   "change",   "report",   "team",
            "account",    "password", "client",   "version",   "document", "schedule", "draft",
            "content",    "control",  "contact",  "continue",  "contract", "consider", "config",
            "connect",    "console",  "constant", "container", "context",  "convert",  "condition",
            "conference", "confirm",  "consent",  "construct", "consume",  "convey",   "contain",
            "customer",   "invoice",  "deadline", "branch",    "commit",   "merge",    "deploy",
            "budget",     "design",   "feature",  "issue",     "question", "answer",   "tomorrow",
            "morning",    "evening",  "office",   "address",   "phone",    "order",    "payment",
        };
        std::set<std::string> seen;
        for (const char* word : common) {
            if (seen.insert(word).second) words_.push_back(word);
        }
        // Then made-up words from syllables, for the long tail of names, jargon and typos.
        static const char* const syllables[] = {
            "ka", "lo", "ren", "mi",  "sta", "tor", "ve",  "qu", "an", "el", "dri", "po",  "ssi",
            "ne", "gu", "ra",  "bel", "to",  "nix", "va",  "zo", "ce", "li", "mar", "der", "un",
            "fi", "ho", "pe",  "tra", "os",  "ix",  "ber", "do", "sa", "ly", "ga",  "wen", "cha"};
        std::uniform_int_distribution<int> syllable(0, std::size(syllables) - 1);
        std::uniform_int_distribution<int> count(1, 4);
        while (words_.size() < 40000) {
            std::string word;
            for (int n = count(random_); n > 0; --n) word += syllables[syllable(random_)];
            if (seen.insert(word).second) words_.push_back(word);
        }
        std::vector<double> weights;
        for (size_t i = 0; i < words_.size(); ++i)
            weights.push_back(1.0 / static_cast<double>(i + 1));
        pick_ = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }

    const std::string& word(size_t rank) const { return words_[rank]; }
    const std::string& randomWord() { return words_[pick_(random_)]; }
    int uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    std::mt19937& random() { return random_; }

    std::string sentence(int words) {
        std::string result;
        for (int i = 0; i < words; ++i) {
            std::string word = randomWord();
            if (i == 0)
                word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            if (i) result += (uniform(0, 9) == 0) ? ", " : " ";
            result += word;
        }
        return result + (uniform(0, 7) == 0 ? "?" : ".");
    }

    // One clip's text.
    std::string clip() {
        const int shape = uniform(0, 99);
        if (shape < 35) return sentence(uniform(3, 25));  // a line of chat or mail
        if (shape < 48) {                                 // paragraphs
            std::string text;
            for (int p = uniform(2, 5); p > 0; --p) {
                if (!text.empty()) text += "\n\n";
                for (int s = uniform(2, 6); s > 0; --s) {
                    if (!text.empty() && text.back() != '\n') text += ' ';
                    text += sentence(uniform(6, 22));
                }
            }
            return text;
        }
        if (shape < 63) return url();
        if (shape < 75) return code();
        if (shape < 83) return email();
        if (shape < 93) return command();
        // short tokens: an order number, a code, one word
        switch (uniform(0, 2)) {
            case 0:
                return "#" + std::to_string(uniform(10000, 999999));
            case 1:
                return randomWord() + "-" + std::to_string(uniform(1, 9999));
            default:
                return randomWord();
        }
    }

private:
    std::string url() {
        static const char* const tlds[] = {"com", "org", "io", "net", "dev", "de"};
        std::string text = uniform(0, 5) ? "https://" : "http://";
        if (uniform(0, 1)) text += "www.";
        text += randomWord() + "." + tlds[uniform(0, 5)];
        for (int n = uniform(0, 4); n > 0; --n) text += "/" + randomWord();
        if (uniform(0, 2) == 0)
            text += "?id=" + std::to_string(uniform(1, 99999)) + "&q=" + randomWord();
        return text;
    }
    std::string identifier() {
        std::string name = randomWord();
        const std::string second = randomWord();
        if (uniform(0, 1)) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(second[0])));
            name += second.substr(1);
        } else {
            name += "_" + second;
        }
        return name;
    }
    std::string code() {
        std::string text;
        for (int line = uniform(1, 12); line > 0; --line) {
            if (!text.empty()) text += "\n";
            text += std::string(uniform(0, 3) * 4, ' ');
            switch (uniform(0, 4)) {
                case 0:
                    text += "const " + identifier() + " = " + identifier() + "(" + randomWord() +
                            ", " + std::to_string(uniform(0, 512)) + ");";
                    break;
                case 1:
                    text += "if (" + identifier() + " != nullptr) {";
                    break;
                case 2:
                    text += "return " + identifier() + "." + randomWord() + "();";
                    break;
                case 3:
                    text += "// " + sentence(uniform(3, 9));
                    break;
                default:
                    text += "}";
            }
        }
        return text;
    }
    std::string email() {
        static const char* const domains[] = {"gmail.com", "example.org", "mail.de", "corp.io"};
        std::string address = randomWord() + "." + randomWord() + "@" + domains[uniform(0, 3)];
        if (uniform(0, 2) == 0) return address;
        return "To: " + address + "\nSubject: " + sentence(uniform(2, 7)) + "\n\n" +
               sentence(uniform(8, 30));
    }
    std::string command() {
        switch (uniform(0, 5)) {
            case 0:
                return "git commit -m \"" + sentence(uniform(2, 8)) + "\"";
            case 1:
                return "sudo apt-get install " + randomWord() + "-" + randomWord();
            case 2:
                return "cd ~/projects/" + randomWord() + " && make -j8";
            case 3:
                return "ssh " + randomWord() + "@" + randomWord() + ".example.com -p " +
                       std::to_string(uniform(1000, 9999));
            case 4:
                return "grep -rn \"" + randomWord() + "\" src/" + randomWord();
            default:
                return "docker run --rm -it " + randomWord() + "/" + randomWord() + ":latest";
        }
    }

    std::mt19937 random_;
    std::vector<std::string> words_;
    std::discrete_distribution<size_t> pick_;
};

}  // namespace quorvel::corpus
