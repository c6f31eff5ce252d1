// Tells a program when a file may have changed on disk, without looking at it
// again and again, and without waking for changes that cannot concern it: the
// kernel's inotify watches the file (where a link leads, so one written in
// place is seen) and its folder for its entries, by the file's name (an editor
// that saves by renaming a new file over the old one, the file made or
// removed). Every other folder of the path is watched only for what happens to
// the folder itself (renamed away, removed, its file system unmounted), never
// for its entries, while the whole path is there: a file made in a home or in
// /tmp wakes nobody. A folder of the path that is missing (renamed away,
// removed, not made yet) is waited for in the deepest folder that is there, by
// its name, and once it is there the watches are made afresh down the path. A
// folder of the path that is a link is watched for in its parent too, so the
// link's own replacement is seen. What inotify cannot see goes unseen: a
// folder of the path the user may not read, changes made on another machine to
// a network file system, a file system mounted over a folder of the path, and
// the folders above the one a link in the path leads to. The descriptor is
// waited on beside the program's others; nothing runs while nothing changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quib {

class FileWatch {
public:
    explicit FileWatch(std::filesystem::path file);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Readable when something happened; -1 when the kernel cannot watch.
    int fd() const { return fd_; }
    // Takes what happened, without waiting: true when it may concern the file,
    // which is then watched afresh (it or its folders may be new).
    bool changed();

private:
    void arm();
    // How adding a watch went.
    enum class Added { watched, unreadable, missing };
    Added add(const std::filesystem::path& path, std::uint32_t mask, std::string name);
    void removeAll();

    struct Watch {
        int descriptor = -1;
        // The names in the watched folder that lead on to the file; none for
        // a folder watched only for itself, and for the file.
        std::vector<std::string> leadOn;
        // The file, or a folder of the path watched only for itself: every event counts.
        bool itself = false;
    };

    std::filesystem::path file_;
    int fd_ = -1;
    std::vector<Watch> watches_;
};

}  // namespace quib
