// A vertical scroll bar that is repainted only when what it shows changes: a
// line more in a long log changes its range but seldom moves its slider by a
// pixel, and a log at its line limit that drops a line at the top for each new
// one at the bottom passes through another range on the way back to the same
// look. Whether it changed is looked at once the changes of one turn of the
// event loop are made. When only the slider's ends moved (a conversation's
// first screens, each line shortening the slider), only the rows about them
// are drawn again, and never what lies behind the bar, which it covers whole.
// Dragged, clicked or scrolled, it repaints as any bar.
#pragma once

#include <QRect>
#include <QScrollBar>
#include <optional>

namespace quib::widgets {

class QuietScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    explicit QuietScrollBar(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the style draws from: where the slider lies, and whether the bar
    // stands at either end (which greys an arrow).
    struct Looks {
        QRect slider;
        bool atTop = false;
        bool atBottom = false;
        friend bool operator==(const Looks&, const Looks&) = default;
    };
    Looks looks() const;
    void checkLooks();

    std::optional<Looks> painted_;
    bool checkPending_ = false;
};

}  // namespace quib::widgets
