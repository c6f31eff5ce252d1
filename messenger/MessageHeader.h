// The fixed MIME header sent with every reply: plain UTF-8 text in the
// assistant's own typeface and colour, typed by "Quib - Messenger Assistant".
#pragma once

#include <string_view>

namespace quib {

inline constexpr std::u16string_view MessageHeader =
    u"MIME-Version: 1.0\r\n"
    u"Content-Type: text/plain; charset=UTF-8\r\n"
    u"X-MMS-IM-Format: FN=Comic%20Sans%20MS; EF=B; CO=45C2FC; CS=0; PF=42\r\n"
    u"TypingUser: Quib - Messenger Assistant\r\n"
    u"\r\n";

}  // namespace quib
