// The reply table as written by hand: one row per line, in table order.
// Texts are printable ASCII (the menus add form feeds); "{SiteAddress}" marks
// where the download address goes when the table is assembled.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "reply/ReplyRule.h"

namespace quib::rows {

inline constexpr std::string_view kSitePlaceholder = "{SiteAddress}";

enum class LogKind : std::uint8_t {
    ByRule,  // ": " and the reply without its outer blanks
    Given,   // a text of its own
    None,    // the row writes no log line
};

struct LogSource {
    LogKind kind = LogKind::ByRule;
    std::string_view text;
};

constexpr LogSource logged(std::string_view text) { return {LogKind::Given, text}; }
inline constexpr LogSource noLogLine{LogKind::None, {}};
inline constexpr std::optional<std::int16_t> noChange = std::nullopt;

struct ReplyRow {
    std::string_view trigger;
    ReplyForm form = ReplyForm::Fixed;
    std::string_view reply;
    LogSource log{};
    std::optional<std::int16_t> mood;
};

std::span<const ReplyRow> replyRows();

}  // namespace quib::rows
