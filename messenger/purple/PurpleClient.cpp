/*
 * Sets one account's nickname and status in the chat client and takes them back later, leaving
 * alone what the user has changed since. The first nickname and the first Away count as marks, and
 * a nickname or Available asked for after them is a Restore. marks_ holds what was set, what a
 * Restore still wants and what it has done, and its answer to each event decides the next step. A
 * Restore runs at once, after a waiting call, or when the service reports the client back or
 * answering again. Account ids hold for one run of the client, so calls that need the account go
 * through account().
 */
#include "messenger/purple/PurpleClient.h"

#include <string>
#include <utility>

#include "common/Utf.h"

namespace quib {

namespace {

// Starts with a space because sayKept joins it straight onto the words for what is kept.
constexpr const char* kWhenBack = " will be restored when Pidgin/Finch is back";

// A change whose call ran out of time was still handed to the client, which may carry it out once it
// answers again: the user must not take it for undone.
Outcome mayStillHappen(PurpleService& service, Outcome failed) {
    // An Outcome is true on success, so despite the parameter's name a success passes through here
    // unchanged. So does a failure while the client still answers, since that is a plain refusal.
    if (failed || service.answering()) return failed;
    return Outcome::failure("Pidgin/Finch did not answer in time and may still carry out part of the change (" +
                            failed.error() + ")");
}

// Stands in for a notice or lost handler that was not given, so both can be called without a
// check; nicknameSet and statusSet stay empty and are tested at each use.
void toNoOne(const std::string&) {}

// Put together piece by piece: GCC 12 takes a chain of + here for an overlapping copy when it optimises.
std::string quoted(const std::u16string& text) {
    std::string quoted = "\"";
    quoted += toUtf8(text);
    quoted += '"';
    return quoted;
}

}  // namespace

// Binds to the first enabled account and reads its protocol and user name, which find the account
// again after the client restarts. Any question that fails ends the attempt before an object
// exists or a listener is set.
Result<std::shared_ptr<PurpleClient>> PurpleClient::attach(std::shared_ptr<PurpleService> service,
                                                           PurpleClientEvents events) {
    using Attached = Result<std::shared_ptr<PurpleClient>>;
    auto accounts = service->PurpleAccountsGetAllActive();
    if (!accounts) return Attached::failure(accounts.error());
    if (accounts.value().empty()) return Attached::failure("Pidgin/Finch has no enabled account");
    const PurpleId first = accounts.value().front();
    auto protocol = service->PurpleAccountGetProtocolId(first);
    if (!protocol) return Attached::failure(protocol.error());
    auto username = service->PurpleAccountGetUsername(first);
    if (!username) return Attached::failure(username.error());
    if (!events.notice) events.notice = toNoOne;
    if (!events.lost) events.lost = toNoOne;
    // Has to come before the next statement, which moves service away.
    const RunId account = service->keep(first);
    return Attached::of(std::shared_ptr<PurpleClient>(
        new PurpleClient(std::move(service), account,
                         Identity{std::move(protocol).value(), std::move(username).value()}, std::move(events))));
}

// memo_ is built from the member service_ because the parameter has been moved from by then, so
// the class must declare service_ before memo_.
PurpleClient::PurpleClient(std::shared_ptr<PurpleService> service, RunId account, Identity identity,
                           PurpleClientEvents events)
    : service_(std::move(service)),
      memo_(std::make_shared<PurpleRunMemo>(service_)),
      identity_(std::move(identity)),
      account_(account),
      events_(std::move(events)) {
    service_->setListener(this);
}

// The service holds a bare pointer to this object and is shared, so it may live longer; clearing
// the listener keeps it from calling a destroyed object.
PurpleClient::~PurpleClient() { service_->setListener(nullptr); }

// Gives the account's id for the present run. When the kept id no longer holds, the account is
// looked up by user name and protocol, where 0 means not found, and the new id is kept for later
// calls.
Result<PurpleId> PurpleClient::account() {
    if (auto now = service_->now(account_)) return now;
    auto found = service_->PurpleAccountsFind(identity_.username, identity_.protocol);
    if (!found) return found;
    if (found.value() == 0)
        return Result<PurpleId>::failure("Pidgin/Finch no longer has the account " + toUtf8(identity_.username));
    account_ = service_->keep(found.value());
    return found;
}

// Returns the alias or, where that is empty, the name the client shows instead. That name is
// remembered in unaliasedName_, so that going back to it clears the alias: with no alias and "ann"
// shown, a later setNickname(u"ann") sends an empty alias.
Result<std::u16string> PurpleClient::localNickname() {
    auto account = this->account();
    if (!account) return Result<std::u16string>::failure(account.error());
    auto alias = service_->PurpleAccountGetAlias(account.value());
    if (!alias) return alias;
    // The name shown is the alias wherever there is one.
    if (!alias.value().empty()) {
        // With an alias in place, the name remembered earlier must not turn an equal nickname into
        // an empty alias.
        unaliasedName_.reset();
        return alias;
    }
    auto shown = service_->PurpleAccountGetNameForDisplay(account.value());
    if (shown) unaliasedName_ = shown.value();
    return shown;
}

// Without a tag the nickname becomes the mark; with one, even an empty one, the call is a Restore
// to the given nickname.
Outcome PurpleClient::setNickname(const std::u16string& nickname) {
    if (!marks_.tag) return setMark(nickname);
    if (service_->ending()) return Outcome::success();  // Quib ends without restoring, as Exit does
    // A Restore still pending keeps its other wishes, such as the status, and only its nickname is
    // replaced. Otherwise both records start afresh, so that restoreAgain cannot act on an older
    // Restore.
    if (!marks_.restorePending()) {
        marks_.wanted = {};
        marks_.done = {};
    }
    // An unset unaliasedName_ equals no nickname, so the nickname itself is then sent. The
    // nickname is also kept apart from the alias, because the alias may be empty while nicknameSet
    // needs the name shown.
    marks_.wanted.alias = unaliasedName_ == nickname ? std::u16string() : nickname;
    marks_.wanted.nickname = nickname;
    return restore();
}

Outcome PurpleClient::setStatus(StatusCode code) {
    // Available after Quib's marks is the Restore's; anything else is a status like any other.
    if (code == StatusCode::Online && (marks_.tag || marks_.away)) {
        if (service_->ending()) return Outcome::success();
        // Unlike in setNickname, done is left alone: the status is the second half of a Restore,
        // and restoreAgain still needs the alias recorded by the first half.
        if (!marks_.restorePending()) marks_.wanted = {};
        marks_.wanted.status = true;
        return restore();
    }
    if (code == StatusCode::Away && !marks_.away) return setAway();
    Outcome set = activate(code);
    if (!set) return set;
    // Recorded only after success, so a failed attempt leaves the user's own change on record.
    marks_.statusSet = code;
    marks_.statusChanged = false;
    if (events_.statusSet) events_.statusSet(code);
    return set;
}

// Carries out what marks_.wanted holds, or puts it off. Success also covers a Restore that is
// planned or kept for an unreachable client; only a refusal comes back as a failure.
Outcome PurpleClient::restore() {
    using Event = PurpleMarks::Event;
    using Action = PurpleMarks::Action;
    // A call is already waiting for its answer, so the Restore is at most planned here and runs
    // once that wait is over.
    if (service_->waiting()) {
        if (marks_.on(Event::AskedInWait) == Action::PlanAfterWait) restoreAfterWait();
        return Outcome::success();
    }
    if (marks_.on(Event::AskedNow) != Action::CarryOut) return Outcome::success();
    auto done = carryOutRestore();
    if (!done) {
        // A refused Restore is dropped, so the client's return does not try it again.
        marks_.wanted = {};
        marks_.on(Event::Refused);
        return done.outcome();
    }
    if (!done.value()) {
        if (marks_.on(Event::Unreachable) == Action::SayKept) sayKept();
    } else {
        marks_.on(Event::Done);
    }
    return Outcome::success();
}

// Sets the alias and records it twice: aliasSet moves on with each Restore, while tag keeps the
// marked alias, by which restoreAgain recognises a client that came back with it. On failure
// nothing is recorded, so the next nickname is again taken as the mark.
Outcome PurpleClient::setMark(const std::u16string& nickname) {
    auto account = this->account();
    if (!account) return account.outcome();
    const std::u16string alias = unaliasedName_ == nickname ? std::u16string() : nickname;
    Outcome set = service_->PurpleAccountSetAlias(account.value(), alias);
    if (!set) return mayStillHappen(*service_, std::move(set));
    marks_.tag = alias;
    marks_.aliasSet = alias;
    marks_.aliasChanged = false;
    marks_.on(PurpleMarks::Event::MarkSet);
    if (events_.nicknameSet) events_.nicknameSet(nickname);
    return set;
}

Outcome PurpleClient::setAway() {
    Outcome set = activate(StatusCode::Away);
    if (!set) return set;
    marks_.away = true;
    // reapplyMarks sets Away again only while this still says Away; a Restore changes it to
    // Online.
    marks_.statusSet = StatusCode::Away;
    marks_.statusChanged = false;
    marks_.on(PurpleMarks::Event::MarkSet);
    if (events_.statusSet) events_.statusSet(StatusCode::Away);
    return set;
}

// Finds the client's type for the status, makes a saved status of that type and activates it. A
// type or saved status of 0 is a failure.
Outcome PurpleClient::activate(StatusCode code) {
    std::u16string primitive;
    switch (code) {
        case StatusCode::Away: primitive = u"away"; break;
        case StatusCode::Online: primitive = u"available"; break;
    }
    if (primitive.empty()) return Outcome::failure("Pidgin/Finch has no status for this code");
    auto type = service_->PurplePrimitiveGetTypeFromId(primitive);
    if (!type) return type.outcome();
    if (type.value() == 0) return Outcome::failure("Pidgin/Finch does not know the status " + toUtf8(primitive));
    // A saved status without a title is the client's transient one, the kind its status selector makes.
    auto saved = service_->PurpleSavedstatusNew(u"", type.value());
    if (!saved) return saved.outcome();
    if (saved.value() == 0) return Outcome::failure("Pidgin/Finch made no saved status");
    // Only this call changes the status shown, so only its failure can mean that the change may
    // still happen.
    return mayStillHappen(*service_, service_->PurpleSavedstatusActivate(saved.value()));
}

// Compares the type of the current status with the client's own id for away. A question that fails
// is a failure and not false, so callers do not take silence for "not away".
Result<bool> PurpleClient::isAway() {
    auto away = service_->PurplePrimitiveGetTypeFromId(u"away");
    if (!away) return Result<bool>::failure(away.error());
    auto current = service_->PurpleSavedstatusGetCurrent();
    if (!current) return Result<bool>::failure(current.error());
    auto type = service_->PurpleSavedstatusGetType(current.value());
    if (!type) return Result<bool>::failure(type.error());
    return Result<bool>::of(type.value() == away.value());
}

// Returns true when nothing is left to do, false when the client cannot be reached, and a failure
// when it refuses. Each part leaves marks_.wanted once settled, so a later try does only the rest:
// if the alias is set and the client then falls silent, false is returned with just the status
// still wanted.
Result<bool> PurpleClient::carryOutRestore() {
    // What fails because the client cannot be reached waits for it; anything else is the client's refusal.
    const auto unreachableOr = [this](const std::string& error) {
        if (service_->reachable()) return Result<bool>::failure(error);
        marks_.unreachable = error;
        return Result<bool>::of(false);
    };
    auto account = this->account();
    if (!account) return unreachableOr(account.error());
    PurpleRestore& wanted = marks_.wanted;
    PurpleRestore& done = marks_.done;
    if (wanted.alias) {
        auto current = service_->PurpleAccountGetAlias(account.value());
        if (!current) return unreachableOr(current.error());
        // Say "Ann [away]" was set and "Ann" is wanted. A current alias of "Ann [away]" or "Ann"
        // goes on to be set to "Ann", while "Bob" is the user's and stays.
        if (current.value() != *wanted.alias && marks_.aliasSet && current.value() != *marks_.aliasSet) {
            // Not what Quib set: the user's, and it stays.
            events_.notice("Restore left your nickname as you set it in Pidgin/Finch: " + quoted(current.value()));
        } else {
            Outcome set = service_->PurpleAccountSetAlias(account.value(), *wanted.alias);
            if (!set) return unreachableOr(mayStillHappen(*service_, std::move(set)).error());
            marks_.aliasSet = *wanted.alias;
            marks_.aliasChanged = false;
            done.alias = wanted.alias;
            done.nickname = wanted.nickname;
            if (events_.nicknameSet) events_.nicknameSet(wanted.nickname);
        }
        wanted.alias.reset();
    }
    if (wanted.status) {
        // The status is not read back as the alias is; the flag alone tells that the user changed
        // it.
        if (marks_.statusChanged) {
            events_.notice("Restore left your status as you set it in Pidgin/Finch");
        } else {
            Outcome set = activate(StatusCode::Online);
            // activate has already worded a timeout as a change that may still happen, so its
            // error is used as it is.
            if (!set) return unreachableOr(set.error());
            marks_.statusSet = StatusCode::Online;
            marks_.statusChanged = false;
            done.status = true;
            if (events_.statusSet) events_.statusSet(StatusCode::Online);
        }
        wanted.status = false;
    }
    wanted = {};
    return Result<bool>::of(true);
}

// Uses what carryOutRestore left behind: its error in unreachable, and wanted.alias, which is
// empty if the nickname was settled before the client fell silent.
void PurpleClient::sayKept() {
    // The status always follows the nickname in a Restore.
    events_.notice(marks_.unreachable + ": " + (marks_.wanted.alias ? "your nickname and status" : "your status") +
                   kWhenBack);
}

void PurpleClient::restoreAfterWait() {
    // The task may outlive the client, which goes when the program stops answering.
    service_->later([weak = weak_from_this()] {
        using Event = PurpleMarks::Event;
        using Action = PurpleMarks::Action;
        const auto self = weak.lock();
        // The marks are asked again, since things may have changed between planning and running.
        if (!self || self->marks_.on(Event::WaitOver) != Action::CarryOut) return;
        auto done = self->carryOutRestore();
        if (!done) {
            // restore() has already returned success to its caller, so a refusal can only be told
            // as a notice.
            self->events_.notice("Could not restore your nickname: " + done.error());
            self->marks_.wanted = {};
            self->marks_.on(Event::Refused);
        } else if (!done.value()) {
            if (self->marks_.on(Event::Unreachable) == Action::SayKept) self->sayKept();
        } else {
            self->marks_.on(Event::Done);
        }
    });
}

// Carries out a Restore kept while the client was away. If the client is unreachable again,
// nothing is said and the rest stays in marks_.wanted.
void PurpleClient::carryOutOnReturn(const char* back) {
    auto done = carryOutRestore();
    if (!done) {
        events_.notice(std::string(back) + ", but the Restore could not be carried out: " + done.error());
        marks_.wanted = {};
        marks_.on(PurpleMarks::Event::Refused);
    } else if (done.value()) {
        marks_.on(PurpleMarks::Event::Done);
        events_.notice(std::string(back) + ": the Restore asked for meanwhile is carried out");
    }
}

void PurpleClient::clientBack() { onReturn(marks_.on(PurpleMarks::Event::ClientBack), "Pidgin/Finch is back"); }

void PurpleClient::answeringAgain() {
    onReturn(marks_.on(PurpleMarks::Event::AnsweringAgain), "Pidgin/Finch answers again");
}

void PurpleClient::onReturn(PurpleMarks::Action action, const char* back) {
    using Action = PurpleMarks::Action;
    switch (action) {
        case Action::CarryOutBack: carryOutOnReturn(back); return;
        case Action::RestoreAgain: restoreAgain(); return;
        case Action::ReapplyMarks: reapplyMarks(); return;
        case Action::None:
        case Action::CarryOut:
        case Action::PlanAfterWait:
        case Action::SayKept: return;
    }
}

void PurpleClient::reapplyMarks() {
    // A question the client did not answer (it may be busy starting) is asked again once it answers.
    bool unasked = false;
    // Stays true once any question went unanswered. A failure from a client that can be reached
    // does not count and is not asked again.
    const auto unanswered = [&] { return unasked = unasked || !service_->reachable(); };
    auto account = this->account();
    if (!account) {
        if (unanswered()) {
            marks_.on(PurpleMarks::Event::Unreachable);
        } else {
            events_.notice("Pidgin/Finch is back, but its account cannot be found: " + account.error());
        }
        return;
    }
    // Only what is still Quib's: what the user changed while the client ran stays as the user left it.
    if (marks_.tag && !marks_.aliasChanged) {
        auto alias = service_->PurpleAccountGetAlias(account.value());
        if (!alias) {
            unanswered();
        } else if (alias.value() != *marks_.aliasSet) {
            const Outcome set = service_->PurpleAccountSetAlias(account.value(), *marks_.aliasSet);
            events_.notice(set ? "Pidgin/Finch came back without the nickname Quib set; it is set again"
                               : "Pidgin/Finch came back without the nickname Quib set, which could not be set "
                                 "again: " + set.error());
        }
    }
    if (marks_.away && !marks_.statusChanged && marks_.statusSet == StatusCode::Away) {
        auto away = isAway();
        if (!away) {
            unanswered();
        } else if (!away.value()) {
            const Outcome set = activate(StatusCode::Away);
            events_.notice(set ? "Pidgin/Finch came back without Away; it is set again"
                               : "Pidgin/Finch came back without Away, which could not be set again: " + set.error());
        }
    }
    // Reported once at the end, so one unanswered question does not keep the other mark from being
    // checked.
    if (unasked) marks_.on(PurpleMarks::Event::Unreachable);
}

// Repeats a finished Restore when the client comes back in its marked state. It acts only on an
// alias equal to the tag and on a status that is Away, so anything else found there stays.
void PurpleClient::restoreAgain() {
    // As with the marks, what the client did not answer is asked again once it answers; else once.
    bool unasked = false;
    const auto unanswered = [&] { return unasked = unasked || !service_->reachable(); };
    // A copy, because a setNickname that arrives while a call below waits may empty marks_.done.
    const PurpleRestore done = marks_.done;
    auto account = this->account();
    if (account && done.alias && marks_.tag && !marks_.aliasChanged) {
        auto alias = service_->PurpleAccountGetAlias(account.value());
        if (!alias) {
            unanswered();
        } else if (alias.value() == *marks_.tag) {
            const Outcome set = service_->PurpleAccountSetAlias(account.value(), *done.alias);
            if (set && events_.nicknameSet) events_.nicknameSet(done.nickname);
            events_.notice(set ? "Pidgin/Finch came back with your nickname tagged, as it had not kept the Restore; "
                                 "it is restored again"
                               : "Pidgin/Finch came back with your nickname tagged, which could not be restored "
                                 "again: " + set.error());
        }
    }
    if (account && done.status && !marks_.statusChanged) {
        auto away = isAway();
        if (!away) {
            unanswered();
        } else if (away.value()) {
            const Outcome set = activate(StatusCode::Online);
            if (set && events_.statusSet) events_.statusSet(StatusCode::Online);
            events_.notice(set ? "Pidgin/Finch came back Away, as it had not kept the Restore; Available is set "
                                 "again"
                               : "Pidgin/Finch came back Away, and Available could not be set again: " + set.error());
        }
    }
    // Without the account both parts above were skipped, so this alone decides whether to try
    // again.
    if (!account) unanswered();
    if (unasked) {
        // done is kept for the next try. Repeating is harmless, as an alias already restored no
        // longer equals the tag.
        marks_.on(PurpleMarks::Event::Unreachable);
    } else {
        marks_.done = {};  // once
    }
}

void PurpleClient::aliasChangedElsewhere(PurpleId account) {
    // The run is checked first, because the same number in another run may belong to a different
    // account.
    if (service_->isNow(account_) && account_.value == account) marks_.aliasChanged = true;
}

// Stays set until a status is next set successfully through this class; until then Restore and
// reapplyMarks leave the status to the user.
void PurpleClient::statusChangedElsewhere() { marks_.statusChanged = true; }

void PurpleClient::busGone() {
    events_.lost("the D-Bus session bus has gone away, and with it every way to Pidgin/Finch");
}

}  // namespace quib
