// The signals that come to Quib from outside (SIGINT, SIGTERM, SIGHUP), caught
// for the program's own loop, in both programs. The handler only notes the
// signal in a pipe; the loop watches the pipe's reading end beside its other
// descriptors (poll in the console, a socket notifier under Qt) and does what
// the signal asks between one event and the next, never inside the handler.
#pragma once

#include <cstdint>
#include <optional>

namespace quib {

enum class SignalRequest : std::uint8_t {
    // End as Exit does: cleanly, nothing restored (the next start takes the tag off).
    End,
    // Read the settings file again; with no settings file to read, End.
    ReadSettings,
};

// What each caught signal asks for, decided here alone.
SignalRequest requestOf(int signal);

// Catches the signals for the whole process while it lives; one at a time.
class CaughtSignals {
public:
    CaughtSignals();
    ~CaughtSignals();
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their defaults.
    bool installed() const { return readEnd_ >= 0; }
    // Readable once a signal was caught; -1 when not installed.
    int fd() const { return readEnd_; }
    // What the next signal caught asks for, without waiting; nothing when none is left.
    std::optional<SignalRequest> next();

private:
    int readEnd_ = -1;
};

}  // namespace quib
