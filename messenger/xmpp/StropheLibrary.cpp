/*
 * Opens libstrophe with dlopen on first use and fills a table of function pointers by looking up
 * each name. The attempt runs once, inside a function-local static, and its result is kept, so a
 * failed opening is not tried again. openStrophe() passes the failure to a caller that can handle
 * it, while strophe() hands out the table and aborts without one.
 */
#include "messenger/xmpp/StropheLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quib::xmpp {

namespace {

struct Opened {
    StropheCalls calls;
    Outcome outcome = Outcome::success();
};

Opened openOnce() {
    Opened opened;
    // The name the linker would have recorded (the library's soname), found when Quib was built.
    void* library = dlopen(QUIB_STROPHE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once into a variable: dlerror() clears its message, so a second call would give
        // null.
        const char* why = dlerror();
        opened.outcome = Outcome::failure(std::string("cannot open libstrophe (") + QUIB_STROPHE_SONAME +
                                          "), which Quib's own XMPP session needs: " + (why ? why : "not found"));
        return opened;
    }
    // Gathers every absent function before failing, so one message names them all, as in "a, b".
    std::string missing;
#define QUIB_STROPHE_FIND(name)                                                              \
    opened.calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));           \
    if (opened.calls.name == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(#name);
    QUIB_STROPHE_FUNCTIONS(QUIB_STROPHE_FIND)
#undef QUIB_STROPHE_FIND
    if (!missing.empty())
        opened.outcome = Outcome::failure(std::string(QUIB_STROPHE_SONAME) + " lacks " + missing +
                                          ": Quib's own XMPP session needs libstrophe 0.12 or later");
    // Kept open for the rest of the program, like a linked library.
    return opened;
}

const Opened& opened() {
    static const Opened once = openOnce();
    return once;
}

}  // namespace

Outcome openStrophe() { return opened().outcome; }

const StropheCalls& strophe() {
    const Opened& once = opened();
    if (!once.outcome) {
        std::fprintf(stderr, "%s\n", once.outcome.error().c_str());
        std::abort();
    }
    return once.calls;
}

}  // namespace quib::xmpp
