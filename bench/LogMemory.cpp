// What a reply log of one million lines of about 70 characters costs in
// memory while the main window shows it: the heap in use (malloc's own count,
// mapped blocks included) and the resident set, each before and after the
// lines go in, beside the lines' own UTF-16 bytes. Prints one JSON object.
#include <malloc.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "window/QuibWindow.h"
#include "bench/LogLine.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"

namespace {

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto messenger = std::make_shared<quib::local::LocalMessenger>(u"Me");
    quib::local::LocalMessengerFactory factory(messenger);
    auto* window = new quib::window::QuibWindow(factory, *messenger);
    if (!window->load()) return 1;
    window->show();
    QApplication::processEvents();

    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    const std::size_t rssBefore = residentBytes();
    std::size_t units = 0;
    quib::ReplyLog& log = window->core().List1();
    for (std::size_t i = 0; i < lines; ++i) {
        const std::u16string line = quib::bench::logLine(i);
        units += line.size();
        log.append(line);
    }
    QApplication::processEvents();
    malloc_trim(0);
    const std::size_t heapAfter = heapInUse();
    const std::size_t rssAfter = residentBytes();
    if (log.size() != lines) return 1;

    std::printf(
        "{\"lines\": %zu, \"utf16_bytes\": %zu, \"heap_added\": %zu, \"rss_added\": %zu, "
        "\"average_chars\": %.1f}\n",
        lines, units * 2, heapAfter - heapBefore, rssAfter - rssBefore,
        static_cast<double>(units) / static_cast<double>(lines));
    delete window;
    return 0;
}
