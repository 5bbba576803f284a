// The writing of a run's files as one set (common/output_set.h), which telvo-eval and
// telvo-prep share: all of them or none, never through a planted link, and nothing
// temporary left behind.
#include "common/output_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/input_error.h"
#include "output_files.h"
#include "tests/scratch.h"

namespace telvo::common {
namespace {

namespace fs = std::filesystem;

using tools::test::freshFolder;

std::string partName(const std::string& path, std::uint32_t attempt) {
    return path + ".part" + std::to_string(attempt);
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every path below dir, relative to it ("sub/b").
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        names.insert(entry.path().lexically_relative(dir).string());
    }
    return names;
}

fs::perms permissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST(OutputSet, WritesEveryFileMakesFoldersAndKeepsModesOnlyWhenAsked) {
    for (const bool keepMode : {false, true}) {
        SCOPED_TRACE(keepMode ? "keepMode" : "new modes");
        const fs::path dir = freshFolder(keepMode ? "set-keep" : "set-new");
        put(dir / "a", "old a\n");
        fs::permissions(dir / "a", fs::perms::owner_read | fs::perms::group_read);
        put(dir / "fresh", "");
        const fs::perms fresh = permissionsOf(dir / "fresh");
        fs::remove(dir / "fresh");

        OutputSet set({partName, keepMode});
        set.add((dir / "a").string(), "new a\n");
        set.add((dir / "sub" / "b").string(), "b\n");
        set.add((dir / "empty").string(), "");
        set.commit();

        EXPECT_EQ(read(dir / "a"), "new a\n");
        EXPECT_EQ(read(dir / "sub" / "b"), "b\n");
        EXPECT_EQ(read(dir / "empty"), "");
        EXPECT_EQ(listing(dir), (std::set<std::string>{"a", "empty", "sub", "sub/b"}));
        EXPECT_EQ(permissionsOf(dir / "a"),
                  keepMode ? (fs::perms::owner_read | fs::perms::group_read) : fresh);
        EXPECT_TRUE(set.files().empty());
    }
}

// A link planted at the first temporary name is neither followed nor replaced: the next
// name is taken.
TEST(OutputSet, ATakenTemporaryNameIsPassedOver) {
    const fs::path dir = freshFolder("set-taken");
    put(dir / "outside", "keep\n");
    fs::create_symlink("outside", dir / "a.part0");
    OutputSet set({partName, false});
    set.add((dir / "a").string(), "a\n");
    set.commit();
    EXPECT_EQ(read(dir / "a"), "a\n");
    EXPECT_EQ(read(dir / "outside"), "keep\n");
    EXPECT_TRUE(fs::is_symlink(dir / "a.part0"));
    EXPECT_EQ(listing(dir), (std::set<std::string>{"a", "a.part0", "outside"}));
}

// A file that cannot be written stops the set before anything is renamed; the temporary
// files of the files before it go.
TEST(OutputSet, AFailedWriteLeavesEveryEarlierFileAsItWas) {
    const fs::path dir = freshFolder("set-write");
    put(dir / "a", "old a\n");
    put(dir / "plain", "a file, not a folder\n");
    OutputSet set({partName, false});
    set.add((dir / "a").string(), "new a\n");
    set.add((dir / "plain" / "b").string(), "b\n");
    try {
        set.commit();
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write " + (dir / "plain" / "b").string() + ": Not a directory");
    }
    EXPECT_EQ(read(dir / "a"), "old a\n");
    EXPECT_EQ(listing(dir), (std::set<std::string>{"a", "plain"}));
}

// A rename that fails (a folder stands under the name) ends the set: the files renamed
// before it are new, the rest keep their old state and no temporary file is left.
TEST(OutputSet, AFailedRenameRemovesTheTemporariesNotYetRenamed) {
    const fs::path dir = freshFolder("set-rename");
    fs::create_directories(dir / "d" / "inside");
    put(dir / "c", "old c\n");
    OutputSet set({partName, false});
    set.add((dir / "a").string(), "a\n");
    set.add((dir / "d").string(), "d\n");
    set.add((dir / "c").string(), "new c\n");
    const std::vector<std::string> temporary = set.writeTemporaries();
    EXPECT_EQ(temporary, (std::vector<std::string>{partName((dir / "a").string(), 0),
                                                   partName((dir / "d").string(), 0),
                                                   partName((dir / "c").string(), 0)}));
    try {
        set.renameAll(temporary);
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write " + (dir / "d").string() + ": Is a directory");
    }
    EXPECT_EQ(read(dir / "a"), "a\n");
    EXPECT_EQ(read(dir / "c"), "old c\n");
    EXPECT_EQ(listing(dir), (std::set<std::string>{"a", "c", "d", "d/inside"}));
}

// telvo-eval's own names: "<name>.tmp<process id>", then ".1", ...; a replaced file keeps
// its permission bits.
TEST(OutputSet, TelvoEvalNamesTemporariesAfterItsProcessAndKeepsModes) {
    const fs::path dir = freshFolder("set-eval");
    put(dir / "outside", "keep\n");
    const std::string first = "a.tmp" + std::to_string(getpid());
    fs::create_symlink("outside", dir / first);
    put(dir / "a", "old\n");
    fs::permissions(dir / "a", fs::perms::owner_read | fs::perms::owner_write);
    OutputSet set = eval::outputFiles();
    set.add((dir / "a").string(), "new\n");
    const std::vector<std::string> temporary = set.writeTemporaries();
    EXPECT_EQ(temporary, std::vector<std::string>{(dir / (first + ".1")).string()});
    set.renameAll(temporary);
    EXPECT_EQ(read(dir / "a"), "new\n");
    EXPECT_EQ(read(dir / "outside"), "keep\n");
    EXPECT_EQ(permissionsOf(dir / "a"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"a", first, "outside"}));
}

}  // namespace
}  // namespace telvo::common
