/*
 * Answers the messenger and canvas calls from public fields that a test sets beforehand, and
 * records what was accepted. Where a call changes something, the failure check comes before any
 * change, so a refused send, rename or fill leaves the records as they were. The two name reads
 * count the attempt first, which lets a nickname read fail by its position.
 */
#include "tests/fakes/FakeMessenger.h"

#include <algorithm>

namespace quib::fakes {

Outcome FakeSession::sendText(const std::u16string& header, const std::u16string& text) {
    if (failSend) return Outcome::failure("send failed");
    sent.push_back({header, text});
    return Outcome::success();
}

Result<std::u16string> FakeUser::userName() {
    ++userNameCalls;
    if (failUserName) return Result<std::u16string>::failure("no name");
    return Result<std::u16string>::of(name);
}

Result<std::u16string> FakeClient::localNickname() {
    ++localNicknameCalls;
    // With failLocalNicknameFromCall at 2, the first read succeeds and every later one fails; 0
    // turns this knob off.
    if (failLocalNickname || (failLocalNicknameFromCall > 0 && localNicknameCalls >= failLocalNicknameFromCall))
        return Result<std::u16string>::failure("nickname unreadable");
    const auto read = static_cast<std::size_t>(localNicknameCalls);
    // The count starts at 1, hence the -1: with two entries, reads 1 and 2 give entries 0 and 1,
    // and read 3 gives nickname. A failed read uses up its turn.
    if (read <= nicknameReads.size()) return Result<std::u16string>::of(nicknameReads[read - 1]);
    return Result<std::u16string>::of(nickname);
}

Outcome FakeClient::setNickname(const std::u16string& text) {
    if (failSetNickname) return Outcome::failure("nickname refused");
    nickname = text;
    nicknamesSet.push_back(text);
    return Outcome::success();
}

Outcome FakeClient::setStatus(StatusCode code) {
    if (failSetStatus) return Outcome::failure("status refused");
    statusesSet.push_back(code);
    return Outcome::success();
}

bool FakeCanvas::fails(Step step) const { return std::find(failAt.begin(), failAt.end(), step) != failAt.end(); }

Result<BarRect> FakeCanvas::emotionBarRect() {
    if (fails(Step::Rect)) return Result<BarRect>::failure("no rectangle");
    return Result<BarRect>::of(rect);
}

Outcome FakeCanvas::setPersistentDrawing(bool on) {
    if (fails(on ? Step::PersistentOn : Step::PersistentOff)) return Outcome::failure("no persistent drawing");
    persistent = on;
    // Makes the next fill count as the white box again.
    if (on) fillsThisRedraw_ = 0;
    persistentSwitches.push_back(on);
    return Outcome::success();
}

Outcome FakeCanvas::fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) {
    // Only successful fills are counted, so after a refused white box the next fill is still
    // judged as WhiteBox.
    if (fails(fillsThisRedraw_ == 0 ? Step::WhiteBox : Step::Fill)) return Outcome::failure("drawing failed");
    ++fillsThisRedraw_;
    fills.push_back({corner, opposite, colour});
    return Outcome::success();
}

Outcome FakeCanvas::setStatLevelCaption(const std::u16string& text) {
    if (fails(Step::Caption)) return Outcome::failure("caption refused");
    caption = text;
    ++captionsSet;
    return Outcome::success();
}

}  // namespace quib::fakes
