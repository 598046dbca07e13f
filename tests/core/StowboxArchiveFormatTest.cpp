#include "core/StowboxArchive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/core/ExchangeFixtures.h"

namespace core {
namespace {

using exchange_testing::TempDir;
using exchange_testing::writeFile;
using Kind = StowboxArchive::ArchiveError::Kind;

StowboxArchive::Manifest sampleManifest() {
    StowboxArchive::Manifest m;
    m.format = "quorvel-export";
    m.version = 1;
    m.exportedAt = 1'700'000'123.456789;
    m.scope = "everything";
    m.folders = {{"11111111-1111-4111-8111-111111111111", "Work", std::nullopt, "blue"},
                 {"22222222-2222-4222-8222-222222222222", "Sub/Name",
                  "11111111-1111-4111-8111-111111111111", std::nullopt}};
    StowboxArchive::Clip full;
    full.uuid = "33333333-3333-4333-8333-333333333333";
    full.kind = "image";
    full.text = "caf\xC3\xA9 \"quoted\" / slash\nline";
    full.createdAt = 1'699'999'999.25;
    full.sourceApp = "Editor";
    full.sourceBundleId = "org.example.editor";
    full.pinned = true;
    full.name = "";
    full.keyword = ";sig";
    full.folderUuid = "22222222-2222-4222-8222-222222222222";
    full.tags = {"a", "b"};
    full.image = "images/33333333-3333-4333-8333-333333333333.png";
    StowboxArchive::Clip bare;
    bare.uuid = "44444444-4444-4444-8444-444444444444";
    bare.kind = "text";
    m.clips = {full, bare};
    return m;
}

TEST(StowboxArchiveFormatTest, EncodedManifestDecodesToEqualRecords) {
    const StowboxArchive::Manifest manifest = sampleManifest();
    const std::string text = StowboxArchive::encodeManifest(manifest);
    const auto decoded = StowboxArchive::decodeManifest(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value(), manifest);

    // Optionals that are none are left out, never null; slashes are escaped; keys sorted.
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find("\"images\\/33333333"), std::string::npos);
    EXPECT_EQ(text.find("images/"), std::string::npos);
    const auto json = nlohmann::json::parse(text);
    EXPECT_FALSE(json["clips"][1].contains("name"));
    EXPECT_FALSE(json["folders"][0].contains("parentUuid"));
    EXPECT_TRUE(json["clips"][0]["pinned"].is_boolean());
    EXPECT_TRUE(json["version"].is_number_integer());
    EXPECT_LT(text.find("\"clips\""), text.find("\"exportedAt\""));
    EXPECT_LT(text.find("\"exportedAt\""), text.find("\"folders\""));
    EXPECT_LT(text.find("\"format\""), text.find("\"scope\""));
}

TEST(StowboxArchiveFormatTest, InvalidUtf8IsWrittenAsReplacementCharacters) {
    StowboxArchive::Manifest m = sampleManifest();
    m.clips[1].text = "bad \xFF byte";
    const auto decoded = StowboxArchive::decodeManifest(StowboxArchive::encodeManifest(m));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().clips[1].text, "bad \xEF\xBF\xBD byte");
}

// A manifest of one clip with `clipExtra` spliced into the clip object and `topExtra` into the
// top-level object; `version` and `format` replace the usual values.
std::string manifestWith(const std::string& clipBody, const std::string& version = "1",
                         const std::string& topExtra = "",
                         const std::string& format = "\"quorvel-export\"") {
    return "{\"format\": " + format + ", \"version\": " + version +
           ", \"exportedAt\": 1700000000.5, \"scope\": \"everything\"" + topExtra +
           ", \"folders\": [{\"uuid\": \"f\", \"name\": \"F\", \"parentUuid\": null}]"
           ", \"clips\": [" +
           clipBody + "]}";
}

const std::string kClip =
    "{\"uuid\": \"u\", \"kind\": \"text\", \"text\": \"t\", \"createdAt\": 5, \"pinned\": false, "
    "\"tags\": []";

TEST(StowboxArchiveFormatTest, AcceptedManifests) {
    struct Case {
        const char* name;
        std::string json;
    };
    const Case cases[] = {
        {"nulls_and_missing_optionals", manifestWith(kClip + ", \"image\": null}")},
        {"extra_keys_everywhere",
         manifestWith(kClip + ", \"extra\": {\"x\": 1}}", "1", ", \"more\": [1, 2]")},
        {"version_zero", manifestWith(kClip + "}", "0")},
        {"version_negative", manifestWith(kClip + "}", "-3")},
        {"integer_createdAt", manifestWith(kClip + "}")},
        {"empty_lists",
         "{\"format\": \"quorvel-export\", \"version\": 1, \"exportedAt\": 0, \"scope\": \"x\", "
         "\"folders\": [], \"clips\": []}"},
        {"byte_order_mark", "\xEF\xBB\xBF" + manifestWith(kClip + "}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = StowboxArchive::decodeManifest(c.json);
        ASSERT_TRUE(decoded) << decoded.error().description();
    }
    const auto decoded = StowboxArchive::decodeManifest(manifestWith(kClip + ", \"image\": null}"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().folders[0].parentUuid, std::nullopt);
    EXPECT_EQ(decoded.value().clips[0].image, std::nullopt);
    EXPECT_EQ(decoded.value().clips[0].keyword, std::nullopt);
    EXPECT_EQ(decoded.value().clips[0].createdAt, 5.0);
}

TEST(StowboxArchiveFormatTest, RejectedManifestsAreNotAnArchive) {
    struct Case {
        const char* name;
        std::string json;
    };
    const Case cases[] = {
        {"missing_tags",
         manifestWith("{\"uuid\": \"u\", \"kind\": \"text\", \"text\": \"t\", \"createdAt\": 5, "
                      "\"pinned\": false}")},
        {"pinned_as_number",
         manifestWith("{\"uuid\": \"u\", \"kind\": \"text\", \"text\": \"t\", \"createdAt\": 5, "
                      "\"pinned\": 1, \"tags\": []}")},
        {"tag_not_a_string", manifestWith(kClip.substr(0, kClip.size() - 2) + "[1]}")},
        {"optional_of_wrong_type", manifestWith(kClip + ", \"keyword\": 7}")},
        {"createdAt_as_string",
         manifestWith(
             "{\"uuid\": \"u\", \"kind\": \"text\", \"text\": \"t\", \"createdAt\": \"5\", "
             "\"pinned\": false, \"tags\": []}")},
        {"clip_not_an_object", manifestWith("\"clip\"")},
        {"version_fraction", manifestWith(kClip + "}", "1.5")},
        {"version_above_64_bits", manifestWith(kClip + "}", "18446744073709551615")},
        {"version_far_above_64_bits", manifestWith(kClip + "}", "123456789012345678901234567890")},
        {"format_in_other_case", manifestWith(kClip + "}", "1", "", "\"Quorvel-Export\"")},
        {"format_checked_before_version", manifestWith(kClip + "}", "9", "", "\"other\"")},
        {"malformed", manifestWith(kClip)},
        {"top_level_string", "\"quorvel-export\""},
        {"top_level_array", "[]"},
        {"empty", ""},
        {"key_in_other_case", manifestWith(kClip + "}").replace(1, 8, "\"Format\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = StowboxArchive::decodeManifest(c.json);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind, Kind::notAnArchive);
        EXPECT_EQ(decoded.error().description(), "This file is not a Quorvel export.");
    }
}

TEST(StowboxArchiveFormatTest, NewerVersionIsRefusedWithItsNumber) {
    for (const auto& [version, number] :
         {std::pair{"2", 2LL}, std::pair{"9223372036854775807", 9223372036854775807LL}}) {
        const auto decoded = StowboxArchive::decodeManifest(manifestWith(kClip + "}", version));
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), StowboxArchive::ArchiveError::unsupportedVersion(number));
    }
    EXPECT_EQ(StowboxArchive::ArchiveError::unsupportedVersion(2).description(),
              "This export was made by a newer Quorvel (format 2). Update the app to import it.");
}

TEST(StowboxArchiveFormatTest, ReadManifestNeedsTheFileWithinTheSizeCap) {
    TempDir dir;
    std::filesystem::create_directories(dir / "images");
    EXPECT_FALSE(StowboxArchive::readManifest(dir.path()));  // images but no manifest

    writeFile(dir / "manifest.json", manifestWith(kClip + "}"));
    EXPECT_TRUE(StowboxArchive::readManifest(dir.path()));

    // Past the cap the file is not even read; a sparse file keeps the test cheap.
    std::filesystem::resize_file(dir / "manifest.json", StowboxArchive::maxManifestBytes + 1);
    const auto big = StowboxArchive::readManifest(dir.path());
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind, Kind::notAnArchive);

    std::filesystem::remove(dir / "manifest.json");
    std::filesystem::create_directories(dir / "manifest.json");
    EXPECT_FALSE(StowboxArchive::readManifest(dir.path()));
}

// A dense manifest ("{},{},...") of a megabyte would decode into a tree of gigabytes: past the
// value cap the parse stops and the file is not an archive. Export counts the same way.
TEST(StowboxArchiveFormatTest, AManifestAboveTheValueCapIsNotAnArchive) {
    const StowboxArchive::Manifest manifest = sampleManifest();
    const std::string text = StowboxArchive::encodeManifest(manifest);
    std::size_t events = 0;
    const auto parsed =
        nlohmann::json::parse(text, [&events](int, nlohmann::json::parse_event_t, nlohmann::json&) {
            ++events;
            return true;
        });
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(StowboxArchive::valueCount(manifest), events);
    EXPECT_TRUE(StowboxArchive::decodeManifest(text, events));
    const auto over = StowboxArchive::decodeManifest(text, events - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::notAnArchive);
}

TEST(StowboxArchiveFormatTest, ScopeRawValuesMatchExactly) {
    EXPECT_EQ(StowboxArchive::scopeFromRaw("everything"), StowboxArchive::Scope::everything);
    EXPECT_EQ(StowboxArchive::scopeFromRaw("snippetsAndPinboards"),
              StowboxArchive::Scope::snippetsAndPinboards);
    EXPECT_EQ(StowboxArchive::scopeFromRaw("Everything"), std::nullopt);
    EXPECT_EQ(StowboxArchive::scopeFromRaw(""), std::nullopt);
}

}  // namespace
}  // namespace core
