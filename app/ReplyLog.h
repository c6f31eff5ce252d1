// List1, the reply log: ordered lines appended at the end and removed all at
// once by Clear. It has no limit of its own, so the lines live in one buffer
// with an offset each, and a view reads them from here instead of copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

class ReplyLog {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void lineAppended(std::size_t index) = 0;
        virtual void cleared() = 0;
    };

    void setObserver(Observer* observer) { observer_ = observer; }

    void append(std::u16string_view line) {
        text_.append(line);
        ends_.push_back(text_.size());
        if (observer_ != nullptr) observer_->lineAppended(ends_.size() - 1);
    }

    void clear() {
        // Gives the memory back: a long session's log can be large.
        std::u16string().swap(text_);
        std::vector<std::size_t>().swap(ends_);
        if (observer_ != nullptr) observer_->cleared();
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }

    std::u16string_view line(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::u16string_view(text_).substr(begin, ends_[index] - begin);
    }

private:
    std::u16string text_;
    std::vector<std::size_t> ends_;
    Observer* observer_ = nullptr;
};

}  // namespace quib
