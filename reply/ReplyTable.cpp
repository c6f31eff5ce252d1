#include "reply/ReplyTable.h"

#include <algorithm>
#include <stdexcept>

#include "common/BuildSettings.h"
#include "common/Utf.h"
#include "reply/ReplyRows.h"

namespace quib {

namespace {

std::u16string withSite(std::string_view text, std::u16string_view site) {
    std::u16string out;
    std::size_t from = 0;
    for (auto at = text.find(rows::kSitePlaceholder); at != std::string_view::npos;
         at = text.find(rows::kSitePlaceholder, from)) {
        out += fromAscii(text.substr(from, at - from));
        out += site;
        from = at + rows::kSitePlaceholder.size();
    }
    out += fromAscii(text.substr(from));
    return out;
}

}  // namespace

std::u16string logTextByRule(std::u16string_view reply) {
    // What comes between the sender's name and the reply in the log.
    constexpr std::u16string_view kAfterName = u": ";
    const auto first = reply.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return std::u16string(kAfterName);
    const auto last = reply.find_last_not_of(u' ');
    return std::u16string(kAfterName) + std::u16string(reply.substr(first, last - first + 1));
}

ReplyTable::ReplyTable(std::u16string_view siteAddress) {
    const auto source = rows::replyRows();
    rules_.reserve(source.size());
    for (const auto& row : source) {
        ReplyRule rule{fromAscii(row.trigger), row.form, withSite(row.reply, siteAddress), std::nullopt, row.mood};
        switch (row.log.kind) {
            case rows::LogKind::ByRule: rule.logText = logTextByRule(rule.reply); break;
            case rows::LogKind::Given: rule.logText = withSite(row.log.text, siteAddress); break;
            case rows::LogKind::None: break;
        }
        rules_.push_back(std::move(rule));
    }
    // The index points into rules_, which is not touched again.
    // Half-empty buckets keep the chains short for the texts that match nothing,
    // which are most of what a chat brings.
    index_.max_load_factor(0.5F);
    index_.reserve(rules_.size());
    for (const auto& rule : rules_) {
        if (!index_.emplace(rule.trigger, &rule).second)
            throw std::logic_error("reply table: duplicate trigger " + toUtf8(rule.trigger));
        longestTrigger_ = std::max(longestTrigger_, rule.trigger.size());
    }
}

const ReplyTable& replyTable() {
    static const ReplyTable table{fromUtf8(build::kSiteAddress)};
    return table;
}

}  // namespace quib
