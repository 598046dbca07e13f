// The core's text engines on the paths users hit. Floors (each runs on the main thread):
//   - SecretDetector::expiryDate, asked about every captured text (the poll runs every 0.3 s):
//     well under 0.1 ms for a short text and under 1 ms for a 10 KB text.
//   - Placeholders::expand of a snippet with five placeholders and pipes, once per paste or
//     keyword expansion: under 1 ms. The stowbox value comes from a fixed provider here, so the
//     figure is the engine's own cost, not the store query's.
//   - EmojiCatalog::search for a two-letter query with the palette's limit of 400, once per
//     keystroke in emoji mode: under 0.1 ms, far inside one 16 ms frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/Clock.h"
#include "core/EmojiCatalog.h"
#include "core/Placeholders.h"
#include "core/SecretDetector.h"

namespace {

std::string prose(std::size_t bytes) {
    const std::string sentence =
        "Meeting moved to Thursday at 4pm; bring the r\u00e9sum\u00e9s and the Q3 numbers. ";
    std::string s;
    while (s.size() < bytes) s += sentence;
    return s;
}

void BM_ExpiryDate_ShortCode(benchmark::State& state) {
    const std::string text = "482913\n";
    for (auto _ : state) benchmark::DoNotOptimize(core::SecretDetector::expiryDate(text));
}
BENCHMARK(BM_ExpiryDate_ShortCode);

void BM_ExpiryDate_ShortProse(benchmark::State& state) {
    const std::string text = "meet at 4pm tomorrow";
    for (auto _ : state) benchmark::DoNotOptimize(core::SecretDetector::expiryDate(text));
}
BENCHMARK(BM_ExpiryDate_ShortProse);

void BM_ExpiryDate_ShortCard(benchmark::State& state) {
    const std::string text = "4111 1111 1111 1111";
    for (auto _ : state) benchmark::DoNotOptimize(core::SecretDetector::expiryDate(text));
}
BENCHMARK(BM_ExpiryDate_ShortCard);

void BM_ExpiryDate_10KB(benchmark::State& state) {
    const std::string text = "  " + prose(10 * 1024) + "\n";
    for (auto _ : state) benchmark::DoNotOptimize(core::SecretDetector::expiryDate(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpiryDate_10KB);

void BM_ExpiryDate_10KBDigits(benchmark::State& state) {
    // All digits: both patterns run and fail on length, not on the first character.
    const std::string text(10 * 1024, '7');
    for (auto _ : state) benchmark::DoNotOptimize(core::SecretDetector::expiryDate(text));
}
BENCHMARK(BM_ExpiryDate_10KBDigits);

void BM_Expand_FivePlaceholders(benchmark::State& state) {
    core::Placeholders::clipboardProvider = [] { return std::string("  Ada Lovelace \n"); };
    core::Placeholders::stowboxProvider = [](int64_t) { return std::string("order #1234 / a&b"); };
    const base::FakeClock clock(1'772'902'830.0);
    const core::Placeholders::DateContext dates{"en_US", "America/New_York"};
    const std::string snippet =
        "Hi {clipboard | trim | uppercase},\n"
        "your appointment is on {date format=\"EEEE, d MMMM\" offset=+1d | uppercase} at "
        "{time offset=+2h30m}.\n"
        "Reference {uuid | lowercase}, re: {stowbox offset=1 | percent-encode}\n{cursor}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::Placeholders::expand(snippet, clock, dates));
    }
}
BENCHMARK(BM_Expand_FivePlaceholders);

void BM_Expand_NoBraces(benchmark::State& state) {
    const std::string snippet = prose(512);
    for (auto _ : state) benchmark::DoNotOptimize(core::Placeholders::expand(snippet));
}
BENCHMARK(BM_Expand_NoBraces);

void BM_EmojiSearch_TwoLetters(benchmark::State& state) {
    benchmark::DoNotOptimize(core::EmojiCatalog::all());  // the one-time table build
    for (auto _ : state) benchmark::DoNotOptimize(core::EmojiCatalog::search("gr", 400));
}
BENCHMARK(BM_EmojiSearch_TwoLetters);

void BM_EmojiSearch_Empty(benchmark::State& state) {
    benchmark::DoNotOptimize(core::EmojiCatalog::all());
    for (auto _ : state) benchmark::DoNotOptimize(core::EmojiCatalog::search("", 400));
}
BENCHMARK(BM_EmojiSearch_Empty);

}  // namespace

BENCHMARK_MAIN();
