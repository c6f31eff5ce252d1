// The name quib's no-display line gives Quib in a terminal, from where quib
// lies and what PATH finds: laid out as files in a folder of the test's own.
#include "app/ConsoleHint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quib {
namespace {

namespace fs = std::filesystem;

class ConsoleHint : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("console-hint-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A file below the root; runnable unless told.
    fs::path file(const std::string& name, bool runnable = true) {
        const fs::path made = root_ / name;
        fs::create_directories(made.parent_path());
        std::ofstream(made) << "#!/bin/sh\n";
        fs::permissions(made, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return made;
    }
    std::string path(const std::vector<std::string>& folders) {
        std::string joined;
        // Piece by piece: GCC 12 takes "" + a text for an overlapping copy when it optimises.
        for (const std::string& folder : folders) {
            if (!joined.empty()) joined += ':';
            joined += (root_ / folder).string();
        }
        return joined;
    }

    fs::path root_;
};

TEST_F(ConsoleHint, NamesTheConsoleAsTheUserCanRunIt) {
    struct Case {
        std::string name;
        std::vector<std::string> files;         // runnable files laid out below the root
        std::vector<std::string> plainFiles;    // files without an exec bit
        std::vector<std::string> pathFolders;   // PATH, in order
        std::string quib;                        // quib's own path
        std::string expected;                    // "BESIDE" stands for the quib-console beside quib
    };
    const std::vector<Case> cases = {
        {"installed and on PATH", {"bin/quib", "bin/quib-console"}, {}, {"other", "bin"}, "bin/quib", "quib-console"},
        {"installed, its folder not on PATH yet", {"bin/quib", "bin/quib-console"}, {}, {"other"}, "bin/quib",
         "BESIDE"},
        {"PATH finds another install first", {"bin/quib", "bin/quib-console", "other/quib-console"}, {},
         {"other", "bin"}, "bin/quib", "BESIDE"},
        {"a build of the project", {"build/window/quib"}, {"build/CMakeCache.txt"}, {"bin"}, "build/window/quib",
         "scripts/run-console in the project folder"},
        {"a quib-console beside that cannot run", {"bin/quib"}, {"bin/quib-console"}, {"bin"}, "bin/quib",
         "quib-console (or scripts/run-console in the project folder)"},
        {"nothing to tell by", {"lone/quib", "bin/quib-console"}, {}, {"bin"}, "lone/quib",
         "quib-console (or scripts/run-console in the project folder)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const std::string& name : c.files) file(name);
        for (const std::string& name : c.plainFiles) file(name, false);
        const std::string quib = (root_ / c.quib).string();
        const ProgramPlace place = programPlace(quib, path(c.pathFolders));
        const std::string expected =
            c.expected == "BESIDE" ? (root_ / fs::path(c.quib).parent_path() / "quib-console").string() : c.expected;
        EXPECT_EQ(consoleCommand(place), expected) << c.name;
        EXPECT_EQ(noDisplayLine(place), "quib: cannot open a display; " + expected + " runs Quib in a terminal\n")
            << c.name;
    }
}

TEST_F(ConsoleHint, AFolderOnPathByAnotherNameIsTheSameFolder) {
    file("bin/quib");
    file("bin/quib-console");
    fs::create_directory_symlink(root_ / "bin", root_ / "linked");
    EXPECT_EQ(consoleCommand(programPlace((root_ / "bin/quib").string(), path({"linked"}))), "quib-console");
}

}  // namespace
}  // namespace quib
