// The reply table's exact lookup against the least any lookup of the same
// text can cost: a bare std::unordered_map from the same triggers to their row
// numbers, behind the same length check (a text longer than the longest
// trigger, or empty, is no trigger and is not hashed). Every length a text can
// have: short, as long as a trigger, one longer than the longest, 1 KB, 64 KB.
// Every case cycles through a set of texts so neither side is timed on one
// text the branch predictor has learnt.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "reply/ReplyTable.h"

namespace {

using quib::replyTable;

struct Case {
    const char* name;
    std::vector<std::u16string> texts;
};

// Asked of the rows themselves: a second call of the table's lookup in this
// file would change how the compiler builds the one that is timed.
bool isTrigger(const std::u16string& text) {
    const auto& rules = replyTable().rules();
    return std::any_of(rules.begin(), rules.end(), [&](const auto& rule) { return rule.trigger == text; });
}

std::vector<std::u16string> triggersWhere(bool (*keep)(std::size_t length)) {
    std::vector<std::u16string> out;
    for (const auto& rule : replyTable().rules())
        if (keep(rule.trigger.size())) out.push_back(rule.trigger);
    return out;
}

// Near misses of a trigger: other case, or a blank at an end, so the hash
// and the comparison have real work to do.
std::vector<std::u16string> nearMisses(const std::vector<std::u16string>& triggers) {
    std::vector<std::u16string> out;
    for (auto text : triggers) {
        auto flipped = text;
        for (auto& c : flipped) {
            if (c >= u'a' && c <= u'z') { c = static_cast<char16_t>(c - u'a' + u'A'); break; }
            if (c >= u'A' && c <= u'Z') { c = static_cast<char16_t>(c - u'A' + u'a'); break; }
        }
        if (!isTrigger(flipped)) out.push_back(flipped);
        if (!isTrigger(text + u' ')) out.push_back(text + u' ');
    }
    return out;
}

// Same length as a trigger, differing only in its last code unit: the
// comparison runs to the end.
std::vector<std::u16string> lastUnitChanged(const std::vector<std::u16string>& triggers) {
    std::vector<std::u16string> out;
    for (auto text : triggers) {
        text.back() = text.back() == u'#' ? u'%' : u'#';
        if (!isTrigger(text)) out.push_back(std::move(text));
    }
    return out;
}

// Chat-like texts of the given length: printable ASCII and a few non-ASCII
// code units, as a long pasted message would be.
std::vector<std::u16string> longTexts(std::size_t length, std::size_t count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> unit(0x20, 0x7e);
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string text(length, u' ');
        for (auto& c : text) c = static_cast<char16_t>(unit(random));
        text[length / 2] = u'\u00e9';
        out.push_back(std::move(text));
    }
    return out;
}

std::size_t longestTrigger() {
    std::size_t longest = 0;
    for (const auto& rule : replyTable().rules()) longest = std::max(longest, rule.trigger.size());
    return longest;
}

std::vector<Case> cases() {
    const auto shortTriggers = triggersWhere([](std::size_t n) { return n <= 4; });
    const auto longTriggers = triggersWhere([](std::size_t n) { return n >= 14; });
    return {
        {"matched short", shortTriggers},
        {"matched trigger-length", longTriggers},
        {"unmatched short", nearMisses(shortTriggers)},
        {"unmatched trigger-length", lastUnitChanged(longTriggers)},
        {"unmatched, one longer than the longest trigger", longTexts(longestTrigger() + 1, 16)},
        {"unmatched 1 KB", longTexts(512, 16)},
        {"unmatched 64 KB", longTexts(32768, 16)},
    };
}

struct FloorMap {
    std::unordered_map<std::u16string_view, int> map;
    std::size_t longest = 0;
};

const FloorMap& floorMap() {
    static const auto map = [] {
        FloorMap filled;
        filled.longest = longestTrigger();
        int index = 0;
        for (const auto& rule : replyTable().rules()) filled.map.emplace(rule.trigger, index++);
        return filled;
    }();
    return map;
}

void lookup(benchmark::State& state, const std::vector<std::u16string>* texts) {
    const auto& table = replyTable();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto* rule = table.find((*texts)[next]);
        benchmark::DoNotOptimize(rule);
        next = next + 1 == texts->size() ? 0 : next + 1;
    }
}

void floorLookup(benchmark::State& state, const std::vector<std::u16string>* texts) {
    const auto& floor = floorMap();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::u16string_view text = (*texts)[next];
        const int* found = nullptr;
        if (!text.empty() && text.size() <= floor.longest) {
            const auto at = floor.map.find(text);
            if (at != floor.map.end()) found = &at->second;
        }
        benchmark::DoNotOptimize(found);
        next = next + 1 == texts->size() ? 0 : next + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const auto all = cases();
    for (const auto& c : all) {
        if (c.texts.empty()) {
            std::fprintf(stderr, "lookup bench: no texts for case \"%s\"\n", c.name);
            return 1;
        }
        benchmark::RegisterBenchmark((std::string("lookup/") + c.name).c_str(), lookup, &c.texts);
        benchmark::RegisterBenchmark((std::string("lookup floor/") + c.name).c_str(), floorLookup, &c.texts);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
