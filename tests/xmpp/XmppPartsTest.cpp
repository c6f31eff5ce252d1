// The small parts of Quib's own session: addresses, the text that may go
// onto a stream, and the password file.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "messenger/xmpp/PasswordFile.h"
#include "messenger/xmpp/XmppAddress.h"
#include "messenger/xmpp/XmppText.h"
#include "tests/fakes/TempFolder.h"

namespace quib::xmpp {
namespace {

TEST(XmppAddress, SplitsAndRefusesWhatNoAddressCanBe) {
    struct Case {
        const char* text;
        const char* full;  // "" when refused
        const char* bare;
    };
    const Case cases[] = {
        {"me@example.org", "me@example.org", "me@example.org"},
        {"me@example.org/quib", "me@example.org/quib", "me@example.org"},
        {"me@example.org/a/b@c", "me@example.org/a/b@c", "me@example.org"},
        {"example.org", "example.org", "example.org"},
        {"me@", "", ""},
        {"@example.org", "", ""},
        {"me@example.org/", "", ""},
        {"me me@example.org", "", ""},
        {"me@exa<mple.org", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseAddress(c.text);
        if (*c.full == '\0') {
            EXPECT_FALSE(parsed.ok());
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed.value().full(), c.full);
        EXPECT_EQ(parsed.value().bare(), c.bare);
    }
    // Two addresses are the same account when their bare parts match without regard to case; the
    // /phone does not count.
    EXPECT_TRUE(sameAccount("Me@Example.org/phone", "me@example.ORG"));
    EXPECT_FALSE(sameAccount("me@example.org", "me2@example.org"));
    EXPECT_FALSE(sameAccount("me@example.org", "example.org"));
}

TEST(XmppText, KeepsOnlyWhatXmlCanCarry) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"Hello ", "Hello "},
        {u"a\fb", "a\nb"},
        {u"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::u16string(u"nul") + u'\0' + u"bell\a", "nulbell"},
        {u"\uFFFE\uFFFFok", "ok"},
        {u"<&>\"'", "<&>\"'"},
        {std::u16string(1, char16_t{0xD800}) + u"x", "\xEF\xBF\xBDx"},
        {u"\u00e9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlText(c.in), c.out);
}

class PasswordFileTest : public ::testing::Test {
protected:
    fakes::TempFolder temp;
    // Refers into temp, so temp has to stay declared above it: members are initialised in that
    // order.
    const std::filesystem::path& folder = temp.path();

    std::string write(const std::string& content, mode_t mode) {
        const std::string path = (folder / "password").string();
        // A row with mode 0400 leaves a file its owner may not open for writing, so the old one
        // goes before the next is written.
        std::filesystem::remove(path);
        // The mode is set after the content is in, and by chmod, which the umask does not touch:
        // 0602 stays 0602.
        fakes::writeFile(path, content);
        ::chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(PasswordFileTest, ReadsTheFirstLineOfAFileOnlyItsOwnerCanRead) {
    struct Case {
        const char* behaviour;
        std::string content;
        mode_t mode;
        const char* password;  // "" when refused
        const char* said;
    };
    // The NUL row gives its length, 7, because a string made from the bare literal would end after
    // s3.
    const Case cases[] = {
        {"mode 0600", "s3cret\n", 0600, "s3cret", ""},
        {"mode 0400, no line break", "s3cret", 0400, "s3cret", ""},
        {"a line ended by CR LF", "s3cret\r\nignored\n", 0600, "s3cret", ""},
        {"blanks are part of it", " two words \n", 0600, " two words ", ""},
        {"readable by the group", "s3cret\n", 0640, "", "(mode 0640)"},
        {"readable by all", "s3cret\n", 0644, "", "chmod 600"},
        {"writable by others", "s3cret\n", 0602, "", "by others"},
        {"empty", "", 0600, "", "no password"},
        {"an empty first line", "\ns3cret\n", 0600, "", "no password"},
        {"a NUL byte", std::string("s3\0cret", 7), 0600, "", "NUL"},
        {"far too long", std::string(5000, 'x'), 0600, "", "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::string path = write(c.content, c.mode);
        const auto read = readPasswordFile(path);
        if (*c.password != '\0') {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(read.value(), c.password);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_NE(read.error().find(path), std::string::npos) << "the file is named: " << read.error();
            EXPECT_NE(read.error().find(c.said), std::string::npos) << read.error();
            EXPECT_EQ(read.error().find("s3cret"), std::string::npos) << "never the password itself";
        }
    }
}

TEST_F(PasswordFileTest, TheAdviceNamesTheFileItselfNeverALinkToIt) {
    const std::string target = write("s3cret\n", 0644);
    const std::string link = (folder / "link").string();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The folder has to exist for the system to walk sub/.. on the way to the link; string()
    // leaves the dots in the path.
    std::filesystem::create_directory(folder / "sub");
    const std::string throughFolder = (folder / "sub" / ".." / "link").string();
    for (const std::string& path : {link, throughFolder}) {
        SCOPED_TRACE(path);
        const auto read = readPasswordFile(path);
        ASSERT_FALSE(read.ok());
        // The target goes through canonical too, as the temporary folder may itself lie behind a
        // link.
        EXPECT_NE(read.error().find("chmod 600 " + std::filesystem::canonical(target).string()), std::string::npos)
            << read.error();
        EXPECT_EQ(read.error().find("chmod 600 " + path), std::string::npos) << read.error();
    }
}

TEST_F(PasswordFileTest, AProcessHoldingThePasswordMakesNoCoreDump) {
    const std::string path = write("s3cret\n", 0600);
    // In a child of its own, since it changes the whole process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by exit code, since a failed expectation here would be recorded only in
    // its own copy of the test. It leaves by _exit, so that neither the fixture's destructors nor
    // exit handlers run in it as well.
    if (child == 0) {
        // Dumpable to begin with, whatever an earlier read in this process did (a core size limit it set to
        // 0 cannot be raised again, and is looked at as it is).
        if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) ::_exit(2);
        const auto read = readPasswordFile(path);
        if (!read.ok() || read.value() != "s3cret") ::_exit(3);
        rlimit core{};
        // Both limits count: with only the soft one at 0, the process could raise it again up to
        // the hard one.
        if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) ::_exit(4);
        ::_exit(::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not made dumpable before, 3: not read, 4: core size not 0, 5: dumpable";
}

TEST_F(PasswordFileTest, RefusesAFileAnotherUserOwns) {
    // Root gives a file of its own away; any other user is handed one that root owns, which every system has.
    std::string path = "/etc/passwd";
    // Giving a file away takes privilege, and chown accepts a bare number, so no account 4242 is
    // needed. Mode 0600 leaves the owner as the only ground for refusal.
    if (::geteuid() == 0) {
        path = write("s3cret\n", 0600);
        ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    }
    const auto read = readPasswordFile(path);
    ASSERT_FALSE(read.ok());
    // The system's file is usually readable by all, so the owner has to be named even where the
    // mode would be refused too.
    EXPECT_NE(read.error().find("belongs to another user"), std::string::npos) << read.error();
}

TEST_F(PasswordFileTest, RefusesWhatIsNoRegularFile) {
    EXPECT_NE(readPasswordFile((folder / "missing").string()).error().find("cannot be opened"), std::string::npos);
    ::chmod(folder.c_str(), 0700);
    // At mode 0700 the folder is closed to others, so its kind has to be the reason.
    EXPECT_NE(readPasswordFile(folder.string()).error().find("not a regular file"), std::string::npos);
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing writes to this pipe, so an open that waits for a writer would hang the test; the
    // refusal has to come without one.
    EXPECT_NE(readPasswordFile(fifo).error().find("not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace quib::xmpp
