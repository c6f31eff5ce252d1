// The core's texts are UTF-16 like Qt's, so they become Qt strings as they are.
#pragma once

#include <QString>
#include <string_view>

namespace quib::widgets {

inline QString fromCore(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quib::widgets
