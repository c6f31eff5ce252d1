#include "messenger/purple/PurpleRunMemo.h"

#include "messenger/purple/PurpleText.h"

namespace quib {

void PurpleRunMemo::sameRun() {
    if (service_->run() == run_) return;
    run_ = service_->run();
    ims_.clear();
    buddies_.clear();
}

Result<PurpleId> PurpleRunMemo::imOf(PurpleId conversation) {
    sameRun();
    if (const auto known = ims_.find(conversation); known != ims_.end()) return Result<PurpleId>::of(known->second);
    auto im = service_->PurpleConvIm(conversation);
    if (im && im.value() != 0) ims_[conversation] = im.value();
    return im;
}

Result<PurpleId> PurpleRunMemo::buddyOf(PurpleId account, const std::u16string& sender) {
    sameRun();
    const auto key = std::make_pair(account, bareAccountName(sender));
    if (const auto known = buddies_.find(key); known != buddies_.end()) return Result<PurpleId>::of(known->second);
    auto buddy = service_->PurpleFindBuddy(account, sender);
    if (buddy && buddy.value() != 0) buddies_[key] = buddy.value();
    return buddy;
}

void PurpleRunMemo::forgetBuddy(PurpleId account, const std::u16string& sender) {
    buddies_.erase(std::make_pair(account, bareAccountName(sender)));
}

}  // namespace quib
