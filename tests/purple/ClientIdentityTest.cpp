// Whether the owner of the client's name is the real client, from the bus's
// credentials answer: a stand-in answer for each case, with the process's
// executable given alongside, so that another user's client (as a root Quib
// would see it) or another program is taken for none.
#include "messenger/purple/ClientIdentity.h"

#include <gtest/gtest.h>

#include <QVariantMap>
#include <string>
#include <vector>

namespace quib {
namespace {

constexpr unsigned kUser = 1000;
constexpr unsigned kProcess = 4242;

struct CredentialsCase {
    const char* name;
    QVariantMap credentials;
    std::string executable;  // of kProcess
    bool client;
};

QVariantMap credentials(unsigned user, unsigned process) {
    return {{QStringLiteral("UnixUserID"), user}, {QStringLiteral("ProcessID"), process}};
}

TEST(ClientIdentity, TheRealClientIsTheUsersOwnPidginOrFinch) {
    const std::vector<CredentialsCase> cases = {
        {"the user's Finch", credentials(kUser, kProcess), "/usr/bin/finch", true},
        {"the user's Pidgin", credentials(kUser, kProcess), "/usr/bin/pidgin", true},
        {"replaced by an upgrade while it runs", credentials(kUser, kProcess), "/usr/bin/finch (deleted)", true},
        {"another user's Finch", credentials(kUser + 1, kProcess), "/usr/bin/finch", false},
        {"root's Finch", credentials(0, kProcess), "/usr/bin/finch", false},
        {"no user id in the answer", {{QStringLiteral("ProcessID"), kProcess}}, "/usr/bin/finch", false},
        {"a user id that is no number", {{QStringLiteral("UnixUserID"), QStringLiteral("me")},
                                        {QStringLiteral("ProcessID"), kProcess}}, "/usr/bin/finch", false},
        {"no process id in the answer", {{QStringLiteral("UnixUserID"), kUser}}, "/usr/bin/finch", false},
        {"process 0", credentials(kUser, 0), "/usr/bin/finch", false},
        {"an executable that cannot be told", credentials(kUser, kProcess), "", false},
        {"another program", credentials(kUser, kProcess), "/usr/bin/python3", false},
        {"a program in a folder named finch", credentials(kUser, kProcess), "/opt/finch/python3", false},
        {"a name that only begins like the client's", credentials(kUser, kProcess), "/usr/bin/finch-stand-in",
         false},
    };
    for (const CredentialsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto executable = [&](unsigned process) { return process == kProcess ? c.executable : std::string(); };
        EXPECT_EQ(isClientCredentials(c.credentials, kUser, executable), c.client);
    }
}

}  // namespace
}  // namespace quib
