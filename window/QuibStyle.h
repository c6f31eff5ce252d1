// The style of Quib's windows: the desktop's own, with one thing put off. A
// menu bar keeps an extension button for the entries that do not fit, and
// asks the style for its icon when it is made; reading that icon is most of
// the cost of a menu bar, image format plugins looked for included, though
// the main window's entries always fit and the button never shows. Here the
// icon is read when something first draws or measures it.
#pragma once

#include <QProxyStyle>

namespace quib::window {

class QuibStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Draws as desktop, which it takes over.
    explicit QuibStyle(QStyle* desktop);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes the application's style (whatever the desktop or the command line
// chose) Quib's, once, before the first window is made.
void useQuibStyle();

}  // namespace quib::window
