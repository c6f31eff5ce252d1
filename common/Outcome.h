// Success or failure of one call across a platform interface, as a value.
// Nothing in Quib throws across an interface: every backend call answers with
// one of these, and each caller decides whether the failure is absorbed
// (the dispatcher) or reported (start-up and Restore Original Nickname).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quib {

class [[nodiscard]] Outcome {
public:
    static Outcome success() { return Outcome{}; }
    static Outcome failure(std::string message) { return Outcome{std::move(message)}; }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // The reason given by the failing side; empty for a success.
    const std::string& error() const {
        static const std::string none;
        return error_ ? *error_ : none;
    }

private:
    Outcome() = default;
    explicit Outcome(std::string message) : error_(std::move(message)) {}
    std::optional<std::string> error_;
};

// A value or the reason there is none.
template <class T>
class [[nodiscard]] Result {
public:
    static Result of(T value) { return Result{std::move(value), {}}; }
    static Result failure(std::string message) { return Result{std::nullopt, std::move(message)}; }
    // Carries a failed Outcome over into a Result of any type.
    static Result failure(const Outcome& failed) { return failure(failed.error()); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const std::string& error() const { return error_; }
    Outcome outcome() const { return ok() ? Outcome::success() : Outcome::failure(error_); }

private:
    Result(std::optional<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}
    std::optional<T> value_;
    std::string error_;
};

}  // namespace quib
