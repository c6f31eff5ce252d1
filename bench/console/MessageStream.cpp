// Writes a stream of quib-console --json input lines: contacts sending texts,
// about half of them triggers of the reply table and half chat that matches
// nothing (near misses of triggers, longer sentences, the odd non-ASCII text).
// The triggers are chosen so that the mood walks up and down over the whole
// bar and a little past both of its ends, where it is not redrawn, so both
// kinds of mood event are measured. The same seed gives the same stream.
//   quib_message_stream LINES [SEED] [CLEAR_EVERY] [CONTACTS]
// CLEAR_EVERY > 0 puts a clear command after every that many messages.
// CONTACTS > 0 has that many contacts speak in turn, each under a name of its
// own of the same length ("contact 000042"), instead of five picked at random.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Utf.h"
#include "reply/ReplyTable.h"

namespace {

const char* const kContacts[] = {"Ann", "Bob", "Cleo", "Dev", "Eve"};
// A little past the levels the bar draws (about 2,950 either way): the walk turns there.
constexpr int kWalkTurnsAt = 3200;
const char* const kChat[] = {
    "are you coming tonight or not",
    "I'll be there around eight, save me a seat",
    "did you see the match yesterday? unbelievable",
    "ok ok",
    "Hi",
    "HELLO QUIB",
    "lol that was hilarious",
    "can you send me the notes from monday",
    "caf\xc3\xa9 at noon \xe2\x98\x95",
    "brb in 5",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LINES [SEED] [CLEAR_EVERY]\n", argv[0]);
        return 2;
    }
    const unsigned long long lines = std::strtoull(argv[1], nullptr, 10);
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1U;
    const unsigned long long clearEvery = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const unsigned long long contacts = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;

    // The triggers by the way they move the mood: up, down, not at all.
    struct Trigger {
        std::string text;
        int delta;
    };
    std::vector<Trigger> triggers, up, down, flat;
    for (const auto& rule : quib::replyTable().rules()) {
        const Trigger t{quib::toUtf8(rule.trigger), rule.moodDelta.value_or(0)};
        triggers.push_back(t);
        (t.delta > 0 ? up : t.delta < 0 ? down : flat).push_back(t);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pickTrigger(0, triggers.size() - 1);
    std::bernoulli_distribution moving(0.85);
    int level = 0;  // the mood as the answered triggers leave it
    bool rising = true;
    const auto pick = [&random](const std::vector<Trigger>& among) -> const Trigger& {
        return among[std::uniform_int_distribution<std::size_t>(0, among.size() - 1)(random)];
    };
    std::uniform_int_distribution<std::size_t> pickChat(0, std::size(kChat) - 1);
    std::uniform_int_distribution<std::size_t> pickContact(0, std::size(kContacts) - 1);
    std::bernoulli_distribution matched(0.5);
    std::bernoulli_distribution nearMiss(0.3);

    std::string out;
    for (unsigned long long i = 0; i < lines; ++i) {
        std::string text;
        if (matched(random)) {
            const Trigger& chosen = moving(random) ? pick(rising ? up : down) : pick(flat);
            text = chosen.text;
            level += chosen.delta;
            if (rising ? level >= kWalkTurnsAt : level <= -kWalkTurnsAt) rising = !rising;
        } else if (nearMiss(random)) {
            text = triggers[pickTrigger(random)].text + " ";  // a trigger with a blank after it matches nothing
        } else {
            text = kChat[pickChat(random)];
        }
        std::string from = kContacts[0];
        if (contacts > 0) {
            // Every name as long as every other, however many contacts there are.
            char name[32];
            std::snprintf(name, sizeof name, "contact %06llu", i % contacts);
            from = name;
        } else {
            from = kContacts[pickContact(random)];
        }
        out = nlohmann::json{{"from", from}, {"text", text}}.dump();
        out.push_back('\n');
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (clearEvery > 0 && (i + 1) % clearEvery == 0) std::fputs("{\"command\": \"clear\"}\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
