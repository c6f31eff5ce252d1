#include "process/FileWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quib {

namespace {

// The file written and closed, or gone from under its name.
constexpr std::uint32_t kOnFile = IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// A name in the folder made, written, renamed to or from, or removed; the folder itself gone.
constexpr std::uint32_t kOnEntries = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The folder itself renamed away or removed, and nothing of its entries. Its file
// system unmounted (IN_UNMOUNT) and the watch ended (IN_IGNORED) come unasked.
constexpr std::uint32_t kOnItself = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What says a watch is gone, or that events were lost.
constexpr std::uint32_t kWatchLost = IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW;
// How often the watches are begun again when a folder found missing is there after all, before
// the deepest folder there is left watched for its entries: a folder that keeps coming and going
// while the watches are made is then seen coming and going from there.
constexpr int kFreshStarts = 16;

bool isFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isLink(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

FileWatch::FileWatch(std::filesystem::path file) : file_(std::filesystem::absolute(std::move(file))) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) arm();
}

FileWatch::~FileWatch() {
    if (fd_ >= 0) close(fd_);
}

void FileWatch::removeAll() {
    for (const Watch& watch : watches_) inotify_rm_watch(fd_, watch.descriptor);
    watches_.clear();
}

FileWatch::Added FileWatch::add(const std::filesystem::path& path, std::uint32_t mask, std::string name) {
    // One watch a folder: the same folder reached twice (through a link) has its masks and names joined.
    const int descriptor = inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Added::missing;
        return isFolder(path) ? Added::unreadable : Added::missing;
    }
    auto watch = std::find_if(watches_.begin(), watches_.end(),
                              [descriptor](const Watch& w) { return w.descriptor == descriptor; });
    if (watch == watches_.end()) watch = watches_.insert(watches_.end(), Watch{descriptor, {}, false});
    if (name.empty())
        watch->itself = true;
    else
        watch->leadOn.push_back(std::move(name));
    return Added::watched;
}

void FileWatch::arm() {
    // The folders of the path, from the root down.
    std::vector<std::filesystem::path> folders;
    for (std::filesystem::path folder = file_.parent_path();; folder = folder.parent_path()) {
        folders.push_back(folder);
        if (folder == folder.root_path() || folder.empty() || folder == folder.parent_path()) break;
    }
    std::reverse(folders.begin(), folders.end());
    for (int start = 0;; ++start) {
        removeAll();
        bool whole = true;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const bool own = i + 1 == folders.size();
            const Added added = own ? add(folders[i], kOnEntries, file_.filename().string())
                                    : add(folders[i], kOnItself, {});
            // A folder the user may not read cannot be watched; the path goes on through it.
            if (added != Added::missing) {
                // A link replaced shows only in the folder that holds it.
                if (i > 0 && isLink(folders[i])) add(folders[i - 1], kOnEntries, folders[i].filename().string());
                continue;
            }
            // Missing: the deepest folder there waits for it by its name.
            if (i > 0) add(folders[i - 1], kOnEntries, folders[i].filename().string());
            // Made in the meantime, maybe before that watch began: begun again, since what it holds goes unseen.
            whole = !isFolder(folders[i]) || start + 1 >= kFreshStarts;
            break;
        }
        if (whole) break;
    }
    // The file itself, where a link leads: one that is written in place says so only here.
    add(file_, kOnFile, {});
}

bool FileWatch::changed() {
    if (fd_ < 0) return false;
    bool concerned = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(fd_, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const std::string_view name =
                event.len > 0 ? std::string_view(buffer.data() + at + sizeof event) : std::string_view();
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                concerned = true;
                continue;
            }
            const int descriptor = event.wd;
            const auto watch = std::find_if(watches_.begin(), watches_.end(),
                                            [descriptor](const Watch& w) { return w.descriptor == descriptor; });
            // Events of watches given up before, when the watches were made afresh.
            if (watch == watches_.end()) continue;
            if ((event.mask & kWatchLost) != 0 || (watch->itself && name.empty()) ||
                std::find(watch->leadOn.begin(), watch->leadOn.end(), name) != watch->leadOn.end())
                concerned = true;
        }
    }
    if (concerned) arm();
    return concerned;
}

}  // namespace quib
