// The user's settings as quib keeps them: read at start, read again soon
// after the file changes on disk (every folder of its path is watched too, so
// a file saved by renaming, made or removed is seen, as is a file whose folder
// is made later, or a folder of the path renamed away and a new one made in
// its place), and whenever asked. A folder the user may not read, and changes
// made on another machine to a network file system, are not seen. Problems go
// to standard error as they are found and are handed on to be shown.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "settings/UserSettings.h"

namespace quib::window {

class WatchedSettings final : public QObject {
    Q_OBJECT
public:
    WatchedSettings(const SettingsPlace& place, AnswerGate& gate, QObject* parent = nullptr);

    UserSettings& settings() { return settings_; }
    // Reads the file now (at start, and when the user asks), saying its problems.
    void read();

signals:
    void problemsFound(const QStringList& problems);

private:
    // Watches the file and every folder of its path that is there.
    void watch();
    void changedOnDisk();

    UserSettings settings_;
    QFileSystemWatcher watcher_;
    // A file being written says so more than once; it is read once the writing is over.
    QTimer settle_;
};

}  // namespace quib::window
