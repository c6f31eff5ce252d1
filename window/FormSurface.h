// The main window's own surface: it shows its persistent background image and
// nothing else; the controls lie on top of it. A redraw of the bar is several
// fills between begin and end: one painter for them all, and one repaint of
// what they covered. A screen reader sees the controls on it that are shown,
// and nothing of those kept hidden.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <optional>

namespace quib::window {

class FormSurface final : public QWidget {
    Q_OBJECT
public:
    FormSurface(QSize size, QColor background, QWidget* parent);
    // Paints everything but what lies in kept (the bar) in the new colour.
    void setBackground(QColor background, const QRect& kept);
    void beginDrawing();
    // Only between beginDrawing and endDrawing.
    void fill(const QRect& pixels, QColor colour);
    void endDrawing();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    std::optional<QPainter> painter_;
    QRect dirty_;
};

}  // namespace quib::window
