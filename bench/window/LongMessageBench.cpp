// A long message in the built-in messenger's conversation window, and what it
// costs every message after it: each "hi" from the contact timed first as the
// conversation's first messages, then with a long history of short lines (the
// cost of a message once the conversation is under way), then the long
// message itself, then each later "hi" while the long one is still in the
// history. The window is built and shown as the program shows it, in Quib's
// face.
//
//   PROGRAM [BYTES [SPACED [LATER]]]
//     BYTES   the long message's length (ASCII, so as many characters); 1 MiB
//     SPACED  1: words and blanks, 0: one word without a blank; 1
//     LATER   how many "hi" are timed first, before and after it; 60
//
// Prints one JSON object: the processor time in microseconds of showing the
// long message, and the median and the largest of the first "hi", those
// before the long message and those after it,
// each from the change to the window idle with its pixels handed over. Also
// whether the history showed its last line after every message: a view that
// stopped following would look cheap for drawing nothing new.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/window/MessageClock.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "window/Controls.h"
#include "window/QuibStyle.h"

namespace {

std::u16string longText(std::size_t bytes, bool spaced) {
    static const char16_t* const words[] = {u"quib", u"answers", u"a", u"message", u"from", u"its", u"table,",
                                            u"and", u"the", u"conversation", u"goes", u"on."};
    std::u16string text;
    text.reserve(bytes);
    if (!spaced) return std::u16string(bytes, u'x');
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += words[(i * 7) % std::size(words)];
        text += u' ';
    }
    text.resize(bytes);
    return text;
}

// Whether the history shows the end of its text, asked as a screen reader
// asks: where the last character lies on the screen.
bool showsLastLine(QAbstractScrollArea* history) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(history);
    QAccessibleTextInterface* reading = shown != nullptr ? shown->textInterface() : nullptr;
    if (reading == nullptr) return false;
    const QRect last = reading->characterRect(reading->characterCount() - 1);
    const QWidget* port = history->viewport();
    return !last.isEmpty() && QRect(port->mapToGlobal(QPoint(0, 0)), port->size()).contains(last.center());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// Short messages said, untimed, between the first ones timed and those before the long one.
constexpr int kUntilUnderWay = 200;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024 * 1024;
    const bool spaced = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    const int later = argc > 3 ? std::atoi(argv[3]) : 60;
    if (bytes == 0 || later < 1) {
        std::fprintf(stderr, "usage: %s [BYTES [SPACED [LATER]]]\n", argv[0]);
        return 2;
    }
    QApplication::setFont(quib::window::defaultFont());
    quib::window::useQuibStyle();
    quib::local::LocalMessenger messenger(u"Me");
    quib::local::BuiltinMessengerWindow window(messenger, u"Ann");
    window.move(40, 40);
    window.show();
    auto* history = window.findChild<QAbstractScrollArea*>(QStringLiteral("History"));
    if (history == nullptr) return 1;
    bool followed = true;
    const auto say = [&](const std::u16string& text) {
        const double start = quib::bench::processCpuSeconds();
        if (!messenger.contactSends(u"Ann", text)) std::abort();
        quib::bench::settle();
        const double took = (quib::bench::processCpuSeconds() - start) * 1e6;
        followed = followed && showsLastLine(history);
        return took;
    };

    quib::bench::settle();
    std::vector<double> first, before, after;
    for (int i = 0; i < later; ++i) first.push_back(say(u"hi"));
    // Well past the first screens of the conversation: the history is long.
    for (int i = 0; i < kUntilUnderWay; ++i) say(u"hi");
    for (int i = 0; i < later; ++i) before.push_back(say(u"hi"));
    const double shown = say(longText(bytes, spaced));
    for (int i = 0; i < later; ++i) after.push_back(say(u"hi"));

    std::printf("{\"bytes\": %zu, \"spaced\": %s, \"long_us\": %.1f, \"hi_first_us\": [%.1f, %.1f], "
                "\"hi_before_us\": [%.1f, %.1f], \"hi_after_us\": [%.1f, %.1f], \"followed\": %s}\n",
                bytes, spaced ? "true" : "false", shown, median(first), *std::max_element(first.begin(), first.end()),
                median(before),
                *std::max_element(before.begin(), before.end()), median(after),
                *std::max_element(after.begin(), after.end()), followed ? "true" : "false");
    return 0;
}
