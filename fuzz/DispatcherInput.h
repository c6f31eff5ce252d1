// The byte layout the dispatcher fuzzer reads, in one place so the seed
// writer and the fuzzer agree on it.
//
//   level:  2 bytes, little-endian int16, the mood before the first event
//   then events until the bytes run out, each:
//     faults: 1 byte, a FaultBit mask
//     repeat: 1 byte; 240 and above double the text (repeat-240) times, up
//             to kLongestText, so a short input can stand for a very long message
//     name:   1 byte count n, then n UTF-16 code units (2 bytes each, LE)
//     text:   2 bytes count m (LE), then m UTF-16 code units; a short read
//             keeps what is there
//
// Code units are taken as they come: lone surrogates, NULs and form feeds
// all reach the dispatcher unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quib::fuzz {

enum FaultBit : std::uint8_t {
    kSendFails = 1U << 0,
    kFirstUserNameFails = 1U << 1,
    kLaterUserNameFails = 1U << 2,
    kAppendFails = 1U << 3,
    kSetEmotionFails = 1U << 4,  // after the level is stored, as a failed redraw does
    kNoSession = 1U << 5,
    kNoSender = 1U << 6,
    kNoText = 1U << 7,
};

struct Event {
    std::uint8_t faults = 0;
    std::u16string name;
    std::u16string text;
};

inline constexpr std::size_t kLongestText = std::size_t{1} << 17;

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::int16_t level() {
        const unsigned low = byte();
        const unsigned high = byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }

    std::optional<Event> next() {
        if (at_ >= size_) return std::nullopt;
        Event event;
        event.faults = byte();
        const std::uint8_t repeat = byte();
        event.name = units(byte());
        const std::size_t low = byte();
        const std::size_t high = byte();
        const std::size_t textUnits = low | (high << 8);
        event.text = units(textUnits);
        // Doubling keeps a long text cheap to build, so the fuzzer spends its
        // time in the dispatcher rather than here.
        for (int doublings = repeat >= 240 ? repeat - 240 : 0;
             doublings > 0 && !event.text.empty() && event.text.size() * 2 <= kLongestText; --doublings)
            event.text += std::u16string(event.text);
        return event;
    }

private:
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : std::uint8_t{0}; }

    std::u16string units(std::size_t count) {
        std::u16string out;
        for (std::size_t i = 0; i < count && at_ + 1 < size_; ++i) {
            out.push_back(static_cast<char16_t>(data_[at_] | (data_[at_ + 1] << 8)));
            at_ += 2;
        }
        return out;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class InputWriter {
public:
    explicit InputWriter(std::int16_t level) {
        const auto bits = static_cast<std::uint16_t>(level);
        bytes_.push_back(static_cast<std::uint8_t>(bits & 0xFFU));
        bytes_.push_back(static_cast<std::uint8_t>(bits >> 8));
    }

    InputWriter& event(std::uint8_t faults, std::u16string_view name, std::u16string_view text,
                       std::uint8_t repeat = 0) {
        bytes_.push_back(faults);
        bytes_.push_back(repeat);
        bytes_.push_back(static_cast<std::uint8_t>(name.size()));
        units(name.substr(0, 255));
        bytes_.push_back(static_cast<std::uint8_t>(text.size() & 0xFFU));
        bytes_.push_back(static_cast<std::uint8_t>((text.size() >> 8) & 0xFFU));
        units(text.substr(0, 0xFFFF));
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void units(std::u16string_view text) {
        for (char16_t c : text) {
            bytes_.push_back(static_cast<std::uint8_t>(c & 0xFFU));
            bytes_.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace quib::fuzz
