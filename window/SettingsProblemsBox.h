// Where the user of quib sees the settings file's problems: a box beside the
// main window, shown once for each new set of problems (a file read again
// with the same ones shows nothing more), its text brought up to date while
// it is open. The first few problems are in its text; when there are more,
// all of them are under Show Details, where they scroll.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QStringList>

namespace quib::window {

class SettingsProblemsBox {
public:
    void show(QWidget* parent, const QStringList& problems);

private:
    QPointer<QMessageBox> box_;
    QStringList shown_;
};

}  // namespace quib::window
