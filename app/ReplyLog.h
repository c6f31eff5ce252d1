// List1, the reply log: ordered lines appended at the end and removed all at
// once by Clear. It has no limit of its own, so the lines live in fixed-size
// chunks with an eight-byte record each, and a view reads them from here
// instead of copying. Chunks never move, so no append has to copy the lines
// before it, and a long log costs little more than its text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Code units a chunk holds; a longer line gets a chunk of its own size.
    static constexpr std::size_t kChunkUnits = std::size_t{1} << 16;

    void setObserver(Observer* observer) { observer_ = observer; }

    void append(std::u16string_view line) {
        // A record holds 32-bit offsets; no chat line comes near that.
        line = line.substr(0, UINT32_MAX);
        if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < line.size())
            chunks_.push_back(Chunk(std::max(kChunkUnits, line.size())));
        Chunk& chunk = chunks_.back();
        std::copy(line.begin(), line.end(), chunk.units.get() + chunk.used);
        chunk.used += line.size();
        lines_.push_back({static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(chunk.used)});
        if (observer_ != nullptr) observer_->lineAppended(lines_.size() - 1);
    }

    void clear() {
        // Gives the memory back: a long session's log can be large.
        std::vector<Chunk>().swap(chunks_);
        std::vector<Record>().swap(lines_);
        if (observer_ != nullptr) observer_->cleared();
    }

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }

    std::u16string_view line(std::size_t index) const {
        const Record& record = lines_[index];
        // A line starts where the one before it ended, unless it opened a chunk.
        const std::uint32_t begin = index > 0 && lines_[index - 1].chunk == record.chunk ? lines_[index - 1].end : 0;
        return {chunks_[record.chunk].units.get() + begin, record.end - begin};
    }

private:
    struct Chunk {
        explicit Chunk(std::size_t size) : units(std::make_unique_for_overwrite<char16_t[]>(size)), capacity(size) {}
        std::unique_ptr<char16_t[]> units;
        std::size_t capacity;
        std::size_t used = 0;
    };
    // Where a line ends: its chunk and the offset after its last code unit.
    struct Record {
        std::uint32_t chunk;
        std::uint32_t end;
    };

    std::vector<Chunk> chunks_;
    std::vector<Record> lines_;
    Observer* observer_ = nullptr;
};

}  // namespace quib
