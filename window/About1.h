// The About window: what Quib is, who made it, where to get it and how to
// reach the makers. Static: it handles no event and holds no state.
#pragma once

#include <QWidget>

namespace quib::window {

class About1 final : public QWidget {
    Q_OBJECT
public:
    // Where the client area opens and how large it is, in pixels.
    static QRect openingGeometry();

    explicit About1(QWidget* parent = nullptr);
};

}  // namespace quib::window
