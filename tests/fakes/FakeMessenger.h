// Hand-written stand-ins for the messenger objects and the bar canvas, with
// public knobs that make each call fail and records of what was asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emotion/EmotionBar.h"
#include "messenger/MessengerClient.h"
#include "messenger/WindowMessages.h"

namespace quib::fakes {

struct SentText {
    std::u16string header;
    std::u16string text;
};

class FakeSession final : public ImSession {
public:
    Outcome sendText(const std::u16string& header, const std::u16string& text) override;
    std::u16string conversationKey() const override { return key; }
    std::u16string key = u"conversation";
    bool failSend = false;
    std::vector<SentText> sent;
};

class FakeUser final : public MessengerUser {
public:
    explicit FakeUser(std::u16string displayName) : name(std::move(displayName)) {}
    Result<std::u16string> userName() override;
    std::u16string address() const override { return contactAddress.empty() ? name : contactAddress; }
    bool nameIsOwn() const override { return ownName; }
    std::u16string name;
    std::u16string contactAddress;  // the name when empty
    bool ownName = true;            // false: a name the contact chose (a published nickname)
    bool failUserName = false;
    int userNameCalls = 0;
};

class FakeClient final : public MessengerClient {
public:
    Result<std::u16string> localNickname() override;
    Outcome setNickname(const std::u16string& nickname) override;
    Outcome setStatus(StatusCode code) override;
    void subscribe(TextReceivedHandler* subscriber) override { handler = subscriber; }

    std::u16string nickname = u"Me";
    // When given, the first reads answer these in turn (as if the user renamed
    // between them) and later reads answer nickname.
    std::vector<std::u16string> nicknameReads;
    std::vector<std::u16string> nicknamesSet;
    std::vector<StatusCode> statusesSet;
    // Each knob fails every call of that operation; the "from" knobs fail the
    // calls from that count on (1 = the first call), so a later step can fail alone.
    bool failLocalNickname = false;
    int failLocalNicknameFromCall = 0;
    bool failSetNickname = false;
    bool failSetStatus = false;
    int localNicknameCalls = 0;
    TextReceivedHandler* handler = nullptr;
};

// Hands out the one fake client, or fails as a client that is not installed.
class FakeFactory final : public MessengerFactory {
public:
    Result<std::shared_ptr<MessengerClient>> create() override {
        if (fail) return Result<std::shared_ptr<MessengerClient>>::failure("the messenger is not installed");
        return Result<std::shared_ptr<MessengerClient>>::of(client);
    }
    std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
    bool fail = false;
};

// Records what the redraw drew; any step can be made to fail.
class FakeCanvas final : public BarCanvas {
public:
    enum class Step : std::uint8_t { Rect, PersistentOn, WhiteBox, Fill, PersistentOff, Caption };
    struct Fill {
        TwipPoint corner;
        TwipPoint opposite;
        Rgb colour;
    };

    Result<BarRect> emotionBarRect() override;
    Outcome setPersistentDrawing(bool on) override;
    Outcome fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) override;
    Outcome setStatLevelCaption(const std::u16string& caption) override;

    BarRect rect = kEmotionBarShape;
    std::vector<Fill> fills;
    std::vector<bool> persistentSwitches;
    std::u16string caption;
    int captionsSet = 0;
    bool persistent = false;
    std::vector<Step> failAt;  // steps that fail when reached

private:
    bool fails(Step step) const;
    int fillsThisRedraw_ = 0;
};

// A window-message layer with nothing open: typing finds no conversation window.
class NoWindows final : public WindowMessages {
public:
    WindowHandle FindWindowA(const char*, const char*) override { return {}; }
    WindowHandle FindWindowExA(WindowHandle, WindowHandle, const char*, const char*) override { return {}; }
    MessageAnswer SendMessageA(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t,
                               std::chrono::milliseconds) override {
        return MessageAnswer::NoWindow;
    }
};

}  // namespace quib::fakes
