// Everything the console shows: what the messenger client did (from the
// backend), what Quib logged and felt (from the session), and complaints
// about input. One sink writes JSON lines, another readable text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "emotion/EmotionBar.h"
#include "messenger/MessengerClient.h"
#include "settings/HoldReason.h"

namespace quib::console {

// What one completed redraw of the emotion bar put on screen, in twips.
struct MoodPicture {
    std::u16string caption;
    float barTop = 0;     // the white box's top edge
    float barBottom = 0;  // the edge the fill rises from
    float fillTop = 0;
    Rgb colour;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void nickname(const std::u16string& text) = 0;
    virtual void status(StatusCode code) = 0;
    // The conversation window's input box now holds the text.
    virtual void typed(const std::u16string& contact, const std::u16string& text) = 0;
    // The conversation window's Send button sent the text as the user's own.
    virtual void said(const std::u16string& to, const std::u16string& text) = 0;
    // The assistant sent the text into the contact's session.
    virtual void sent(const std::u16string& to, const std::u16string& header, const std::u16string& text) = 0;
    virtual void contactSaid(const std::u16string& from, const std::u16string& text) = 0;
    // A rule would have answered the contact's text, but the gate held it back.
    virtual void skipped(const std::u16string& from, HoldReason reason) = 0;
    // The contact is on the mute list now, or off it.
    virtual void muted(const std::u16string& contact, bool muted) = 0;
    virtual void logged(std::u16string_view line) = 0;
    virtual void cleared() = 0;
    // A level was stored (or drawn first); no picture when the redraw was given up.
    virtual void mood(std::int16_t level, const std::optional<MoodPicture>& picture) = 0;
    // An input line was not understood.
    virtual void error(std::string_view message) = 0;
    // Guidance meant for people (help, whom they write as); machines need none.
    virtual void note(std::string_view text) = 0;
};

}  // namespace quib::console
