// The console's standard output on real descriptors: a pipe nobody reads
// never makes it wait, what waits comes out whole and in order once the
// reader reads, too much waiting gives the output up, and a failed write says
// why.
#include "console/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quib::console {
namespace {

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(ends_.data()), 0); }
    ~Pipe() {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeReadEnd() { closeEnd(0); }
    void closeWriteEnd() { closeEnd(1); }
    // What the pipe holds now, without waiting for more.
    std::string take() {
        std::string taken;
        fcntl(readEnd(), F_SETFL, O_NONBLOCK);
        std::array<char, 65536> block{};
        for (ssize_t n; (n = read(readEnd(), block.data(), block.size())) > 0;)
            taken.append(block.data(), static_cast<std::size_t>(n));
        return taken;
    }

private:
    void closeEnd(std::size_t which) {
        if (ends_[which] >= 0) close(ends_[which]);
        ends_[which] = -1;
    }
    std::array<int, 2> ends_{-1, -1};
};

// Distinct bytes, so that a piece out of place or lost shows.
std::string counted(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + ' ';
    text.resize(size);
    return text;
}

TEST(ConsoleOutput, APipeNobodyReadsNeverMakesItWaitAndWhatWaitsComesOutInOrder) {
    Pipe pipe;
    ConsoleOutput output(pipe.writeEnd());
    const std::string events = counted(1024 * 1024);
    // Far more than the pipe holds, a piece at a time as the sinks write.
    for (std::size_t at = 0; at < events.size(); at += 1000) output.stream() << events.substr(at, 1000);
    output.stream().flush();
    EXPECT_EQ(output.state(), ConsoleOutput::State::Writing);
    EXPECT_GT(output.unwritten(), events.size() / 2);
    std::string read = pipe.take();
    EXPECT_EQ(read.size() + output.unwritten(), events.size());
    while (output.unwritten() > 0) {
        const std::size_t before = output.unwritten();
        output.send();
        ASSERT_LT(output.unwritten(), before) << "an emptied pipe takes more";
        read += pipe.take();
    }
    EXPECT_EQ(read, events);
}

TEST(ConsoleOutput, AFileIsWrittenWholeAtEachFlush) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ConsoleOutput output(fileno(file));
    const std::string events = counted(3 * 1024 * 1024);
    output.stream() << events << std::flush;
    EXPECT_EQ(output.unwritten(), 0U);
    EXPECT_EQ(lseek(fileno(file), 0, SEEK_CUR), static_cast<off_t>(events.size()));
    std::fclose(file);
}

TEST(ConsoleOutput, ADescriptorThatNeverMakesAWriterWaitTakesMoreThanTheBoundAtOnce) {
    // One event far above the bound, as a long message makes: nothing of it is left to wait.
    constexpr std::size_t kBound = 64 * 1024;
    const std::string event = counted(20 * kBound);
    struct Case {
        const char* name;
        int fd;
        off_t expectedSize;
    };
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    for (const Case& c : {Case{"a regular file", fileno(file), static_cast<off_t>(event.size())},
                          Case{"the null device", null, -1}}) {
        SCOPED_TRACE(c.name);
        ConsoleOutput output(c.fd, kBound);
        output.stream() << event;
        output.stream() << event << std::flush;
        EXPECT_EQ(output.state(), ConsoleOutput::State::Writing) << output.trouble();
        EXPECT_EQ(output.unwritten(), 0U);
        if (c.expectedSize >= 0) {
            EXPECT_EQ(lseek(c.fd, 0, SEEK_CUR), 2 * c.expectedSize);
        }
    }
    close(null);
    std::fclose(file);
}

TEST(ConsoleOutput, PastItsBoundTheOutputIsGivenUpAndTheLoopHearsOfIt) {
    Pipe pipe;
    constexpr std::size_t kBound = 200 * 1024;
    ConsoleOutput output(pipe.writeEnd(), kBound);
    int changes = 0;
    output.onChange([&] { ++changes; });
    std::size_t written = 0;
    while (output.state() == ConsoleOutput::State::Writing && written < 10 * kBound) {
        output.stream() << std::string(1000, 'x') << std::flush;
        written += 1000;
    }
    EXPECT_EQ(output.state(), ConsoleOutput::State::Overflowed);
    // What the pipe took, and no more than the bound beside it.
    const std::size_t taken = pipe.take().size();
    EXPECT_GT(written, taken + kBound);
    EXPECT_LE(written, taken + kBound + 1000);
    EXPECT_EQ(output.unwritten(), 0U);
    EXPECT_EQ(output.trouble(), "standard output is not being read: more than 204800 bytes of it wait to be written");
    // Once when bytes first waited, once when it was given up.
    EXPECT_EQ(changes, 2);
    output.stream() << "more" << std::flush;
    output.send();
    EXPECT_TRUE(pipe.take().empty()) << "nothing is written after it was given up";
}

TEST(ConsoleOutput, AFailedWriteGivesTheOutputUpAndSaysWhy) {
    // The test's own process: a broken pipe must come back as EPIPE, not end it.
    signal(SIGPIPE, SIG_IGN);
    Pipe broken;
    broken.closeReadEnd();
    const int full = open("/dev/full", O_WRONLY);
    const int readOnly = open("/dev/null", O_RDONLY);
    struct Case {
        const char* name;
        int fd;
        std::string trouble;
    };
    const Case cases[] = {
        {"a broken pipe", broken.writeEnd(), "could not write to standard output: Broken pipe"},
        {"a full device", full, "could not write to standard output: No space left on device"},
        {"a descriptor not open for writing", readOnly, "could not write to standard output: Bad file descriptor"},
    };
    for (const Case& c : cases) {
        ConsoleOutput output(c.fd);
        output.stream() << "{\"event\":\"cleared\"}\n" << std::flush;
        EXPECT_EQ(output.state(), ConsoleOutput::State::Failed) << c.name;
        EXPECT_EQ(output.trouble(), c.trouble) << c.name;
        EXPECT_FALSE(output.drain()) << c.name;
    }
    close(full);
    close(readOnly);
}

TEST(ConsoleOutput, DrainingWaitsForTheReaderButNotPastAnInterrupt) {
    Pipe pipe;
    Pipe interrupt;
    ConsoleOutput output(pipe.writeEnd());
    const std::string events = counted(512 * 1024);
    output.stream() << events << std::flush;
    ASSERT_GT(output.unwritten(), 0U);
    ASSERT_EQ(write(interrupt.writeEnd(), "!", 1), 1);
    EXPECT_FALSE(output.drain(interrupt.readEnd()));
    EXPECT_EQ(output.state(), ConsoleOutput::State::Writing);

    std::string read;
    std::thread reader([&] {
        std::array<char, 65536> block{};
        for (ssize_t n; (n = ::read(pipe.readEnd(), block.data(), block.size())) > 0;)
            read.append(block.data(), static_cast<std::size_t>(n));
    });
    const bool drained = output.drain();
    pipe.closeWriteEnd();
    reader.join();
    EXPECT_TRUE(drained);
    EXPECT_EQ(read, events);
}

}  // namespace
}  // namespace quib::console

namespace quib::console {
namespace {

// What each write in turn does before the system's own takes over: fail with an errno, or write nothing.
struct PartedWrite {
    int error;  // 0: the write returns 0
};

struct PartedCase {
    const char* name;
    std::vector<PartedWrite> writes;
    ConsoleOutput::State state;
    int failure;
    std::size_t unwrittenAfterFirstSend;
};

// poll() finds the pipe writable, and the write after finds what another
// writer of a non-blocking descriptor left: full again, or something worse.
TEST(ConsoleOutput, AWriteThatPartsFromPollIsAFailureOnlyWhenTheWriteFailed) {
    const std::string text = counted(1000);
    const std::vector<PartedCase> cases = {
        {"full again (EAGAIN): kept for the next send", {{EAGAIN}}, ConsoleOutput::State::Writing, 0, text.size()},
        {"full again twice", {{EAGAIN}, {EAGAIN}}, ConsoleOutput::State::Writing, 0, text.size()},
        {"interrupted (EINTR): written at once", {{EINTR}}, ConsoleOutput::State::Writing, 0, 0},
        {"the reader gone (EPIPE): given up", {{EPIPE}}, ConsoleOutput::State::Failed, EPIPE, 0},
        {"nothing written: given up", {{0}}, ConsoleOutput::State::Failed, EIO, 0},
    };
    for (const PartedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        std::size_t next = 0;
        const OutputCalls system = systemOutputCalls();
        OutputCalls parted{[](int) { return 1; },
                           [&](int fd, const char* data, std::size_t size) -> long {
                               if (next >= c.writes.size()) return system.write(fd, data, size);
                               const PartedWrite w = c.writes[next++];
                               if (w.error == 0) return 0;
                               errno = w.error;
                               return -1;
                           }};
        ConsoleOutput output(pipe.writeEnd(), kLongestUnwrittenOutput, std::move(parted));
        output.stream() << text;
        output.send();
        EXPECT_EQ(output.state(), c.state);
        EXPECT_EQ(output.failure(), c.failure);
        EXPECT_EQ(output.unwritten(), c.unwrittenAfterFirstSend);
        while (output.state() == ConsoleOutput::State::Writing && output.unwritten() > 0 && next < c.writes.size())
            output.send();
        output.send();
        if (c.state == ConsoleOutput::State::Writing) {
            EXPECT_EQ(output.unwritten(), 0u);
            EXPECT_EQ(pipe.take(), text) << "whole and in order";
        }
    }
}

}  // namespace
}  // namespace quib::console
