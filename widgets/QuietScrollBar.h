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

#include <QImage>
#include <QRect>
#include <QScrollBar>
#include <optional>

class QPainter;
class QRegion;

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

    // The bar as the style drew it whole, and the looks it was drawn at. Its
    // groove and its slider's body look the same on every row, and a slider's
    // end the same wherever it lies, so rows away from the arrows are copied
    // from it rather than drawn by the style again.
    struct Picture {
        QImage image;
        Looks looks;
        int freeTop = 0;  // the rows the arrows do not reach
        int freeBottom = -1;
    };
    void takePicture();
    // Draws the rows of the region from the picture; false, drawing nothing,
    // where one of them cannot be.
    bool drawFromPicture(QPainter& painter, const QRegion& region, const Looks& now) const;
    void paintWithStyle(QPainter& painter, const QRect& dirty);

    std::optional<Looks> painted_;
    std::optional<Picture> picture_;
    bool checkPending_ = false;
};

}  // namespace quib::widgets
