#include "console/SettingsWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace quib::console {

namespace {

// The file written and closed, or gone from under its name.
constexpr std::uint32_t kOnFile = IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// A name in the folder made, written, renamed to or from, or removed; the folder itself gone.
constexpr std::uint32_t kOnFolder = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The next folder of the path made, renamed to or from, or removed in a folder that is there.
constexpr std::uint32_t kOnAncestor =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What says a watch is gone, or that events were lost.
constexpr std::uint32_t kWatchLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW;

}  // namespace

SettingsWatch::SettingsWatch(std::filesystem::path file) : file_(std::filesystem::absolute(std::move(file))) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) arm();
}

SettingsWatch::~SettingsWatch() {
    if (fd_ >= 0) close(fd_);
}

void SettingsWatch::arm() {
    for (const Watch& watch : watches_) inotify_rm_watch(fd_, watch.descriptor);
    watches_.clear();
    const auto add = [this](const std::filesystem::path& path, std::uint32_t mask, std::string leadsTo) {
        const int descriptor = inotify_add_watch(fd_, path.c_str(), mask);
        if (descriptor >= 0) watches_.push_back({descriptor, std::move(leadsTo)});
    };
    // Every folder of the path, from the root down: a folder made or replaced
    // after its parent's watch began shows there, so none goes unseen. A
    // folder not there (yet), or one the user may not read, is not watched.
    std::vector<std::filesystem::path> folders;
    for (std::filesystem::path folder = file_.parent_path();; folder = folder.parent_path()) {
        folders.push_back(folder);
        if (folder == folder.root_path() || folder.empty() || folder == folder.parent_path()) break;
    }
    std::reverse(folders.begin(), folders.end());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const bool last = i + 1 == folders.size();
        add(folders[i], last ? kOnFolder : kOnAncestor, (last ? file_ : folders[i + 1]).filename().string());
    }
    // The file itself, where a link leads: one that is written in place says so only here.
    add(file_, kOnFile, {});
}

bool SettingsWatch::changed() {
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
            if ((event.mask & kWatchLost) != 0 || watch->leadsTo.empty() || name == watch->leadsTo)
                concerned = true;
        }
    }
    if (concerned) arm();
    return concerned;
}

}  // namespace quib::console
