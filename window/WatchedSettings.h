// The user's settings as quib keeps them: read at start, read again soon
// after the file changes on disk, and whenever asked. The file is watched
// along its path (process/FileWatch.h): a file saved by renaming, made or
// removed is seen, as is a file whose folder is made later, or a folder of the
// path renamed away and a new one made in its place, while changes beside the
// path in the folders further up wake nobody. A folder the user may not read,
// and changes made on another machine to a network file system, are not seen.
// Where the kernel cannot watch, Qt's own file watcher watches the file and
// every folder of its path instead. Problems go to standard error as they are
// found and are handed on to be shown.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "settings/UserSettings.h"

namespace quib {
class FileWatch;
}

namespace quib::window {

class WatchedSettings final : public QObject {
    Q_OBJECT
public:
    WatchedSettings(const SettingsPlace& place, AnswerGate& gate, QObject* parent = nullptr);
    ~WatchedSettings() override;

    UserSettings& settings() { return settings_; }
    // Reads the file now (at start, and when the user asks), saying its problems.
    void read();

signals:
    void problemsFound(const QStringList& problems);

private:
    // Where the kernel cannot watch: Qt's watcher on the file and every folder of its path that is there.
    void watchWithQt();
    void changedOnDisk();

    UserSettings settings_;
    std::unique_ptr<FileWatch> watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    // A file being written says so more than once; it is read once the writing is over.
    QTimer settle_;
};

}  // namespace quib::window
