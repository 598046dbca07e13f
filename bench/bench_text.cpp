// The text helpers on a typical clip (a paragraph of mixed scripts) and on a long one.
#include <benchmark/benchmark.h>

#include <string>

#include "base/Text.h"

namespace {

std::string paragraph() {
    return "  Meeting notes: caf\u00e9 at 10:30, r\u00e9sum\u00e9 attached; "
           "\u65e5\u672c\u8a9e\u306e"
           "\u30c6\u30ad\u30b9\u30c8 and a flag \U0001F3F3\uFE0F\u200D\U0001F308 \u2014 see "
           "https://example.org/path?q=1   \n";
}

std::string longText(std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += paragraph();
    return s;
}

void BM_TrimWhitespace(benchmark::State& state) {
    std::string s = paragraph();
    for (auto _ : state) benchmark::DoNotOptimize(base::text::trimWhitespace(s));
}
BENCHMARK(BM_TrimWhitespace);

void BM_ToLower(benchmark::State& state) {
    std::string s = longText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(base::text::toLower(s));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_ToLower)->Arg(128)->Arg(10'000);

void BM_ContainsCanonical(benchmark::State& state) {
    std::string haystack = longText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(base::text::containsCanonical(haystack, "cafe\u0301 at 11"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(haystack.size()));
}
BENCHMARK(BM_ContainsCanonical)->Arg(128)->Arg(10'000);

void BM_GraphemeCount(benchmark::State& state) {
    std::string s = longText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(base::text::graphemeCount(s));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_GraphemeCount)->Arg(128)->Arg(10'000);

void BM_TruncateGraphemes(benchmark::State& state) {
    std::string s = longText(10'000);
    for (auto _ : state) benchmark::DoNotOptimize(base::text::truncateGraphemes(s, 200));
}
BENCHMARK(BM_TruncateGraphemes);

void BM_RepairUtf8(benchmark::State& state) {
    std::string s = longText(10'000);
    s[100] = '\xff';
    for (auto _ : state) benchmark::DoNotOptimize(base::text::repairUtf8(s));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_RepairUtf8);

}  // namespace

BENCHMARK_MAIN();
