// The Help window: a short text on how to use Quib. Static: it handles no
// event and holds no state.
#pragma once

#include <QWidget>

namespace quib::window {

class Help1 final : public QWidget {
    Q_OBJECT
public:
    // Where the client area opens and how large it is, in pixels.
    static QRect openingGeometry();

    explicit Help1(QWidget* parent = nullptr);
};

}  // namespace quib::window
