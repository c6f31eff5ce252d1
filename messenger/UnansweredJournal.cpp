#include "messenger/UnansweredJournal.h"

namespace quib {

std::string keptText(const std::string& text) {
    if (text.size() <= UnansweredJournal::kLongestText) return text;
    std::size_t cut = UnansweredJournal::kLongestText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + " [...]";
}

std::string waitingNotice(std::size_t waiting) {
    if (waiting == 0) return {};
    return std::to_string(waiting) + (waiting == 1 ? " message" : " messages") + " Quib did not answer " +
           (waiting == 1 ? "is" : "are") + " waiting for you: quib-console --journal shows them";
}

}  // namespace quib
