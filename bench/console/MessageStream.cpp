// Writes a stream of quib-console --json input lines: contacts sending texts,
// about half of them triggers of the reply table and half chat that matches
// nothing (near misses of triggers, longer sentences, the odd non-ASCII text).
// The same seed gives the same stream.
//   quib_message_stream LINES [SEED] [CLEAR_EVERY]
// CLEAR_EVERY > 0 puts a clear command after every that many messages.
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

    std::vector<std::string> triggers;
    for (const auto& rule : quib::replyTable().rules()) triggers.push_back(quib::toUtf8(rule.trigger));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pickTrigger(0, triggers.size() - 1);
    std::uniform_int_distribution<std::size_t> pickChat(0, std::size(kChat) - 1);
    std::uniform_int_distribution<std::size_t> pickContact(0, std::size(kContacts) - 1);
    std::bernoulli_distribution matched(0.5);
    std::bernoulli_distribution nearMiss(0.3);

    std::string out;
    for (unsigned long long i = 0; i < lines; ++i) {
        std::string text;
        if (matched(random)) {
            text = triggers[pickTrigger(random)];
        } else if (nearMiss(random)) {
            text = triggers[pickTrigger(random)] + " ";  // a trigger with a blank after it matches nothing
        } else {
            text = kChat[pickChat(random)];
        }
        out = nlohmann::json{{"from", kContacts[pickContact(random)]}, {"text", text}}.dump();
        out.push_back('\n');
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (clearEvery > 0 && (i + 1) % clearEvery == 0) std::fputs("{\"command\": \"clear\"}\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
