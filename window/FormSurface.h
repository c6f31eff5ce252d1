// The main window's own surface: it shows the form's background colour with
// the bar's persistent image in it, and nothing else; the controls lie on top
// of it. Only the bar is ever drawn on (the core's fills are kept within it),
// so only the bar's rectangle is kept as an image: the rest is the background
// colour, painted as such. A redraw of the bar is several fills between begin
// and end: one painter for them all, and one repaint of what they covered. A
// screen reader sees the controls on it that are shown, and nothing of those
// kept hidden.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <optional>

namespace quib::window {

class FormSurface final : public QWidget {
    Q_OBJECT
public:
    // The bar's rectangle, in the surface's pixels, starts in the background colour too.
    FormSurface(QSize size, QRect bar, QColor background, QWidget* parent);
    // Paints everything but the bar in the new colour.
    void setBackground(QColor background);
    void beginDrawing();
    // Only between beginDrawing and endDrawing, and only inside the bar: the rest is cut off.
    void fill(const QRect& pixels, QColor colour);
    void endDrawing();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect bar_;
    QColor background_;
    QImage image_;  // the bar's pixels, its top left at the bar's
    std::optional<QPainter> painter_;
    QRect dirty_;
};

}  // namespace quib::window
