// Writes down what the built-in messenger tells its observers, one readable
// line per event, so a test compares a whole sequence at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/Utf.h"
#include "messenger/local/LocalMessenger.h"

namespace quib::local::testing {

// Turns each observer callback into one UTF-8 string that starts with a word for the kind of
// event, and appends it to a list in the order of arrival. Taking the list also empties it, so a
// test can split a run into steps and compare each with a literal vector.
class Recorder final : public LocalObserver {
public:
    void nicknameSet(const std::u16string& nickname) override { add("nickname " + toUtf8(nickname)); }
    // The status is written as its number, since a scoped enumeration has no text form of its own.
    void statusSet(StatusCode code) override { add("status " + std::to_string(static_cast<int>(code))); }
    void conversationOpened(const std::u16string& contact) override { add("opened " + toUtf8(contact)); }
    void conversationClosed(const std::u16string& contact) override { add("closed " + toUtf8(contact)); }
    void typed(const std::u16string& contact, const std::u16string& text) override {
        add("typed " + toUtf8(contact) + ": " + toUtf8(text));
    }
    void said(const std::u16string& contact, const std::u16string& text) override {
        add("said " + toUtf8(contact) + ": " + toUtf8(text));
    }
    // Of the header only the length in UTF-16 code units is kept, in square brackets, so a
    // header's line breaks cannot spoil the one-line form.
    void replySent(const std::u16string& contact, const std::u16string& header, const std::u16string& text) override {
        add("sent " + toUtf8(contact) + " [" + std::to_string(header.size()) + "]: " + toUtf8(text));
    }
    void contactSaid(const std::u16string& contact, const std::u16string& text) override {
        add("from " + toUtf8(contact) + ": " + toUtf8(text));
    }

    void answeringChanged(bool answering) override { add(answering ? "answering" : "not answering"); }

    // The events since the last call.
    std::vector<std::string> take() { return std::exchange(events_, {}); }

private:
    void add(std::string event) { events_.push_back(std::move(event)); }
    std::vector<std::string> events_;
};

}  // namespace quib::local::testing
