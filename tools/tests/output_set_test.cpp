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
#include "common/series_commit.h"
#include "common/series_manifest.h"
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

// A rename that fails half-way (here its temporary file was taken away from under it) ends
// the set: the files renamed before it are new, the rest keep their old state and no
// temporary file is left.
TEST(OutputSet, AFailedRenameRemovesTheTemporariesNotYetRenamed) {
    const fs::path dir = freshFolder("set-rename");
    put(dir / "c", "old c\n");
    OutputSet set({partName, false});
    set.add((dir / "a").string(), "a\n");
    set.add((dir / "d").string(), "d\n");
    set.add((dir / "c").string(), "new c\n");
    const std::vector<std::string> temporary = set.writeTemporaries();
    EXPECT_EQ(temporary, (std::vector<std::string>{partName((dir / "a").string(), 0),
                                                   partName((dir / "d").string(), 0),
                                                   partName((dir / "c").string(), 0)}));
    fs::remove(temporary[1]);
    try {
        set.renameAll(temporary);
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write " + (dir / "d").string() + ": No such file or directory");
    }
    EXPECT_EQ(read(dir / "a"), "a\n");
    EXPECT_EQ(read(dir / "c"), "old c\n");
    EXPECT_EQ(listing(dir), (std::set<std::string>{"a", "c"}));
}

// A folder at one of the names (telvo-gen met one at ./sample_3.txt after it had renamed its
// manifest beside a mix) stops the set before its first rename, and stops a series' commit
// before it removes anything, wherever the name stands in the set: every earlier file as it
// was, no temporary file left.
TEST(OutputSet, AFolderAtANameStopsTheSetBeforeAnythingIsRenamed) {
    const struct {
        const char* label;
        const char* folder;  // the name a folder takes
        bool series;         // committed as a series with its manifest and base file
    } cases[] = {
        {"first", "a", false}, {"middle", "d", false},  {"last", "c", false},
        {"base", "s_0", true}, {"change", "s_1", true}, {"manifest", "s.series", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = freshFolder(std::string("set-folder-") + c.label);
        const std::vector<std::string> names = c.series
                                                   ? std::vector<std::string>{"s_0", "s_1", "s_2"}
                                                   : std::vector<std::string>{"a", "d", "c"};
        for (const std::string& name : names) put(dir / name, "old " + name + "\n");
        put(dir / "s.series", "old manifest\n");
        put(dir / "stale", "old stale\n");
        fs::remove(dir / c.folder);
        fs::create_directories(dir / c.folder / "inside");
        const std::set<std::string> before = listing(dir);
        OutputSet set({partName, false});
        for (const std::string& name : names) set.add((dir / name).string(), "new\n");
        try {
            if (c.series) {
                SeriesCommit commit;
                commit.manifest = (dir / "s.series").string();
                commit.header = GEN_MANIFEST;
                commit.baseFile = (dir / "s_0").string();
                commit.staleFiles = [&] {
                    return std::vector<std::string>{(dir / "stale").string()};
                };
                commitSeries(set, commit);
            } else {
                set.commit();
            }
            FAIL() << "no error";
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot write " + (dir / c.folder).string() + ": Is a directory");
        }
        EXPECT_EQ(listing(dir), before);
        for (const std::string& name : names) {
            if (name != c.folder) {
                EXPECT_EQ(read(dir / name), "old " + name + "\n");
            }
        }
        if (c.series && std::string(c.folder) != "s.series") {
            EXPECT_EQ(read(dir / "s.series"), "old manifest\n");
        }
    }
}

// A series' commit that fails during its renames (its temporary file of change file 1 taken
// away once the removals are done) leaves the new manifest beside a mix and no base file: a
// reader that checks refuses the folder, and one that does not finds nothing to start from.
TEST(OutputSet, ASeriesCommitStoppedHalfWayLeavesNoBaseFile) {
    const fs::path dir = freshFolder("set-series-half");
    for (const char* name : {"s_0", "s_1", "s_2"}) put(dir / name, "old\n");
    OutputSet set({partName, false});
    for (const char* name : {"s_0", "s_1", "s_2"}) set.add((dir / name).string(), "new\n");
    SeriesCommit commit;
    commit.manifest = (dir / "s.series").string();
    commit.header = GEN_MANIFEST;
    commit.baseFile = (dir / "s_0").string();
    commit.staleFiles = [&] {
        fs::remove(partName((dir / "s_1").string(), 0));
        return std::vector<std::string>{};
    };
    EXPECT_THROW(commitSeries(set, commit), InputError);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"s.series", "s_1", "s_2"}));
    EXPECT_EQ(read(dir / "s_1"), "old\n");
    try {
        checkManifest(commit.manifest, {});
        FAIL() << "a mixed series was taken";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("run telvo-gen again"), std::string::npos) << e.what();
    }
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
