/*
 * Applies one shared look to a scroll area its caller owns, in a single pass that keeps no state.
 */
#include "widgets/SunkenScrollArea.h"

#include <QFrame>
#include <QPalette>

#include "widgets/QuietScrollBar.h"

namespace quib::widgets {

void setUpSunkenScrollArea(QAbstractScrollArea& area, Qt::ScrollBarPolicy verticalBar) {
    // The area takes ownership of the bar and deletes the one it had.
    area.setVerticalScrollBar(new QuietScrollBar);
    area.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    area.setFocusPolicy(Qt::StrongFocus);
    area.viewport()->setBackgroundRole(QPalette::Base);
    area.viewport()->setAutoFillBackground(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(verticalBar);
}

}  // namespace quib::widgets
