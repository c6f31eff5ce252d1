// The context menu of a line of the reply log: "Stop answering NAME" for the
// contact the line is about, or "Answer NAME again" when it is muted. The
// change applies at once, is saved to the settings file and is confirmed by a
// "Quib: ..." line in the log, as Quib's other notices are; a change that
// cannot be saved says why in a box (it applies all the same). Without a
// settings file (no home, no --config) the entry is there but disabled.
#pragma once

#include <QMenu>

#include "app/Quib.h"
#include "app/ReplyLog.h"
#include "settings/UserSettings.h"

namespace quib::window {

// The menu for the sender of a line, owned by the parent and deleted once closed; its confirmations go into the log.
QMenu* logLineMenu(const LogLineSender& sender, UserSettings* settings, ReplyLog& log, QWidget* parent);

}  // namespace quib::window
