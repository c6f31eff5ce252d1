/*
 * Builds a top-level window of two centred bold labels, entirely in the constructor, with every
 * place and size given in twips and converted by twipRect.
 */
#include "window/Help1.h"

#include "window/Controls.h"
#include "window/Twips.h"

namespace quib::window {

QRect Help1::openingGeometry() { return twipRect(2865, 2790, 6840, 3540); }

// Qt::Window gives it a frame of its own even when it has a parent; the parent still destroys it
// with its other children.
Help1::Help1(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Help1"));
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(quibIcon());
    setFont(defaultFont());
    // setGeometry leaves out the window frame, so these numbers are the client area's.
    setGeometry(openingGeometry());

    addLabel(this, {.name = "Label1",
                    .rect = twipRect(0, 0, 6735, 735),
                    .text = QStringLiteral("Quib Help"),
                    .font = arialBold(26.25),
                    .alignment = Qt::AlignHCenter});
    // Its box reaches below the client area; the window clips it.
    addLabel(this, {.name = "Label2",
                    .rect = twipRect(0, 840, 6855, 3135),
                    .text = QStringLiteral(
                        "Quib Is Very Simple To Use, All You Do Is Load It Up, And Quib Is Fully Working. "
                        "You Can See Everything Quib Says On The View Screen. To Restore Your Nickname, Click "
                        "Options, Restore Original Nickname, And Your Nickname Will Be Restored."),
                    .font = arialBold(15.75),
                    .alignment = Qt::AlignHCenter});
}

}  // namespace quib::window
