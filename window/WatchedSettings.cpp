#include "window/WatchedSettings.h"

#include <filesystem>
#include <iostream>

#include "process/FileWatch.h"
#include "process/FlockFile.h"

namespace quib::window {

namespace {

// Long enough for a program that saves the file to have written all of it;
// short beside the second or two in which a change is to apply.
constexpr int kSettleMs = 150;

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

WatchedSettings::WatchedSettings(const SettingsPlace& place, AnswerGate& gate, QObject* parent)
    : QObject(parent),
      settings_(SettingsFile(place.path), flockLocks(), place.named, gate,
                [this](const std::vector<std::string>& lines) {
                    QStringList problems;
                    for (const std::string& line : lines) {
                        std::cerr << line << '\n';
                        problems.append(QString::fromStdString(line));
                    }
                    emit problemsFound(problems);
                }) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (watcher_) watchWithQt();
        settings_.readIfChanged();
    });
    watch_ = std::make_unique<FileWatch>(place.path);
    if (watch_->fd() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(watch_->fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            // Only what may concern the file puts the reading off: nothing else is watched by name.
            if (watch_->changed()) changedOnDisk();
        });
        return;
    }
    watch_.reset();
    watcher_ = std::make_unique<QFileSystemWatcher>();
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &WatchedSettings::changedOnDisk);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        // The folders further up (a home, /tmp) change all the time for other reasons: their changes
        // never put the reading off, or a busy folder would put it off for good.
        const std::filesystem::path own = std::filesystem::absolute(settings_.file().path()).parent_path();
        if (folder == pathText(own) || !settle_.isActive()) changedOnDisk();
    });
}

WatchedSettings::~WatchedSettings() = default;

void WatchedSettings::read() {
    if (watcher_) watchWithQt();
    settings_.read();
}

// Starting a running timer begins its 150 ms anew, so the wait counts from the last notice.
void WatchedSettings::changedOnDisk() { settle_.start(); }

void WatchedSettings::watchWithQt() {
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty()) watcher_->removePaths(watched);
    const std::filesystem::path file = std::filesystem::absolute(settings_.file().path());
    std::error_code error;
    QStringList paths;
    if (std::filesystem::exists(file, error)) paths.append(pathText(file));
    // Every folder of the path that is there: one of them renamed away, removed or replaced changes the
    // folder above it. A folder the user may not read cannot be watched.
    for (std::filesystem::path folder = file.parent_path();; folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder, error)) paths.append(pathText(folder));
        if (folder == folder.root_path() || folder.empty() || folder == folder.parent_path()) break;
    }
    if (!paths.isEmpty()) watcher_->addPaths(paths);
}

}  // namespace quib::window
