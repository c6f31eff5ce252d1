// Tells the console when the settings file may have changed on disk, without
// looking at it again and again: the kernel's inotify watches the file, its
// folder (an editor that saves by renaming a new file over the old one, a file
// made or removed) and every other folder of its path that is there, for the
// name that leads on to the file: a folder made later, or one replaced (the
// config folder renamed away and a new one made or renamed in its place), is
// seen too, and the watches follow the new folders. What inotify cannot see
// goes unseen until SIGHUP: a folder of the path the user may not read,
// changes made on another machine to a network file system, and the folders
// above the one a link in the path leads to (the link's own replacement is
// seen). The descriptor
// is waited on beside standard input; nothing runs while nothing changes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quib::console {

class SettingsWatch {
public:
    explicit SettingsWatch(std::filesystem::path file);
    ~SettingsWatch();
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    // Readable when something happened; -1 when the kernel cannot watch.
    int fd() const { return fd_; }
    // Takes what happened, without waiting: true when it may concern the file,
    // which is then watched afresh (it or its folders may be new).
    bool changed();

private:
    void arm();

    struct Watch {
        int descriptor = -1;
        // The name in the watched folder that leads to the file; empty for the file itself.
        std::string leadsTo;
    };

    std::filesystem::path file_;
    int fd_ = -1;
    std::vector<Watch> watches_;
};

}  // namespace quib::console
