// The set-up both windows' scrolled boxes of lines share (the reply log, the
// built-in messenger's history): a white box in a sunken frame, as a list box
// or a read-only text box is, taking the focus by click and Tab, scrolled
// only up and down with the quiet scroll bar.
#pragma once

#include <QAbstractScrollArea>

namespace quib::widgets {

void setUpSunkenScrollArea(QAbstractScrollArea& area, Qt::ScrollBarPolicy verticalBar);

}  // namespace quib::widgets
