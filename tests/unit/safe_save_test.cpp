// Saving on POSIX: the old file survives until the new one is safely written, keeps its
// permission bits, symbolic links are saved through and hard links written in place.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/posix/posix_files.h"
#include "setup/setup_files.h"
#include "tests/support/test_platform.h"

namespace jex {
namespace {

// Drives PosixFiles in a real temporary directory and judges each save by what the file system
// then shows: contents, mode bits, owners, inode numbers, link counts and directory entries. The
// fixture's save takes one handle from create_for_save through write to commit_save, or to
// abandon_save when the write falls short. ReadOnlyDirectory supplies a directory that refuses new
// files, and the last test sends similar files through setup::write_file_safely. Tests whose
// outcome depends on the user look at geteuid first.
struct SafeSave : ::testing::Test {
    test::TestPlatform platform; // a temporary directory, current while the test runs
    PosixFiles files;

    // Returns false at the first step that fails. A null backup asks for a save without one, which
    // is why commit_save gets a null pointer and not an empty name.
    bool save(const std::string& name, const std::string& bytes, const char* backup) {
        const int handle = files.create_for_save(name);
        if (handle < 0) return false;
        // A short write counts as a failure: for "one" the result must be exactly 3. The handle
        // then goes to abandon_save, so an open handle ends in either an abandon or a commit, not
        // both.
        if (files.write(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) !=
            long(bytes.size())) {
            files.abandon_save(handle);
            return false;
        }
        const std::string b = backup == nullptr ? "" : backup;
        return files.commit_save(handle, backup == nullptr ? nullptr : &b);
    }
    std::string read(const std::string& name) { return platform.read_file(name); }
    // lstat does not follow a final symbolic link, so S_ISLNK can tell whether the link itself
    // survived. If the call fails, the structure stays zeroed and the mode reads as 0.
    struct stat info(const std::string& name) {
        struct stat st {};
        lstat(name.c_str(), &st);
        return st;
    }
    size_t entries() { return files.list_directory(".")->size(); }
};

TEST_F(SafeSave, NewFileOldFileAndBackup) {
    // The mask belongs to the whole process, so it is put back right after the save. With 027 a
    // file asked for as 0666 ends up 0666 & ~027 = 0640.
    const mode_t old_mask = umask(027);
    ASSERT_TRUE(save("notes.txt", "one", nullptr));
    umask(old_mask);
    EXPECT_EQ(read("notes.txt"), "one");
    EXPECT_EQ(info("notes.txt").st_mode & 0777, 0640u); // a new file follows the umask

    ASSERT_TRUE(save("notes.txt", "two", "notes.BAK"));
    EXPECT_EQ(read("notes.txt"), "two");
    EXPECT_EQ(read("notes.BAK"), "one");
    // The third save replaces the existing backup: "two" takes the place of "one", and the
    // directory still holds only two names.
    ASSERT_TRUE(save("notes.txt", "three", "notes.BAK"));
    EXPECT_EQ(read("notes.BAK"), "two");
    EXPECT_EQ(entries(), 2u); // no temporary file left behind
}

TEST_F(SafeSave, PermissionBitsAreKept) {
    platform.write_file("script.sh", "old");
    chmod("script.sh", 0750);
    ASSERT_TRUE(save("script.sh", "new", "script.BAK"));
    // The mask 07777 takes in the setuid, setgid and sticky bits too, so a stray one would fail
    // the test.
    EXPECT_EQ(info("script.sh").st_mode & 07777, 0750u);
}

TEST_F(SafeSave, OwnerAndGroupAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    platform.write_file("theirs.txt", "old");
    ASSERT_EQ(chown("theirs.txt", 1234, 5678), 0);
    ASSERT_TRUE(save("theirs.txt", "new", nullptr));
    EXPECT_EQ(info("theirs.txt").st_uid, 1234u);
    EXPECT_EQ(info("theirs.txt").st_gid, 5678u);
    EXPECT_EQ(read("theirs.txt"), "new");
}

TEST_F(SafeSave, FileOfAnotherOwnerIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    // The child needs write access twice: to the directory, for the backup, and to the file, which
    // root goes on owning. The modes are set with chmod because the umask does not cut those.
    chmod(".", 0777);
    platform.write_file("shared.txt", "old contents");
    chmod("shared.txt", 0666);
    const ino_t inode = info("shared.txt").st_ino;
    const pid_t child = fork();
    if (child == 0) { // the save of a user who cannot give the new file root's ownership
        // The group must go first: after setuid the process is no longer root and could not change
        // it. Only the child drops its rights; the test process stays root.
        const bool ok =
            setgid(65534) == 0 && setuid(65534) == 0 && save("shared.txt", "new", "shared.BAK");
        // _exit ends the child without running destructors or exit handlers, so the fixture and
        // the test runner are left to the parent.
        _exit(ok ? 0 : 1);
    }
    // Starting at -1 makes a failed waitpid fail the assertion, since WIFEXITED(-1) is false.
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read("shared.txt"), "new");
    // The same inode shows that the bytes went into the existing file. A new file renamed over it
    // would have another inode and belong to user 65534.
    EXPECT_EQ(info("shared.txt").st_ino, inode);
    EXPECT_EQ(info("shared.txt").st_uid, 0u);
    EXPECT_EQ(read("shared.BAK"), "old contents");
}

TEST_F(SafeSave, SymbolicLinkIsSavedThrough) {
    mkdir("real", 0755);
    platform.write_file("real/data.txt", "old");
    ASSERT_EQ(symlink("real/data.txt", "link.txt"), 0);
    ASSERT_TRUE(save("link.txt", "new", "link.BAK"));
    EXPECT_TRUE(S_ISLNK(info("link.txt").st_mode));
    EXPECT_EQ(read("real/data.txt"), "new");
    EXPECT_EQ(read("real/link.BAK"), "old"); // beside the file itself
    // The two entries are data.txt and link.BAK, so no temporary file stays beside the target
    // either.
    EXPECT_EQ(files.list_directory("real")->size(), 2u);
}

// A dangling link names the file the save creates.
TEST_F(SafeSave, DanglingSymbolicLinkNamesTheFileCreated) {
    mkdir("real", 0755);
    ASSERT_EQ(symlink("real/fresh.txt", "dangling.txt"), 0);
    ASSERT_TRUE(save("dangling.txt", "made", nullptr));
    EXPECT_TRUE(S_ISLNK(info("dangling.txt").st_mode));
    EXPECT_EQ(read("real/fresh.txt"), "made");
}

TEST_F(SafeSave, LinksThatLeadNowhereAreNotReplaced) {
    ASSERT_EQ(symlink("loop-b", "loop-a"), 0);
    ASSERT_EQ(symlink("loop-a", "loop-b"), 0);
    ASSERT_EQ(symlink("self", "self"), 0);
    ASSERT_EQ(symlink("dir-loop", "dir-loop"), 0);
    std::string chain = "chain-end"; // 60 links in a row: more than the system follows
    for (int i = 0; i < 60; ++i) {
        // Each link points to the one before: chain-0 to chain-end, chain-1 to chain-0, up to
        // chain-59, where the save starts. chain-end is never created.
        const std::string next = "chain-" + std::to_string(i);
        ASSERT_EQ(symlink(chain.c_str(), next.c_str()), 0);
        chain = next;
    }
    // Counts the directory's names without following them, so links that lead nowhere count as
    // well.
    const auto entries_here = [] {
        return std::distance(std::filesystem::directory_iterator("."),
                             std::filesystem::directory_iterator());
    };
    const size_t before = entries_here();
    for (const std::string name : {"loop-a", "self", "dir-loop/notes.txt", chain.c_str()}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(save(name, "new", "notes.BAK"));
    }
    EXPECT_EQ(entries_here(), before); // no temporary file, no backup left
    // readlink adds no terminating zero. The zeroed buffer and the length of one less than its
    // size keep the result a valid string.
    char to[64] = {};
    EXPECT_GT(readlink("loop-a", to, sizeof to - 1), 0);
    EXPECT_STREQ(to, "loop-b");
    EXPECT_TRUE(S_ISLNK(info("self").st_mode));
    // A save that walked the chain link by link would arrive here and create the file.
    EXPECT_FALSE(platform.file_exists("chain-end"));
}

// Renaming a new file over a.txt would split the pair and leave the old text in b.txt. Writing
// through the shared inode keeps both names on one file, but the 12 old bytes must then be cut to
// 3.
TEST_F(SafeSave, HardLinkedFileIsWrittenInPlace) {
    platform.write_file("a.txt", "old contents");
    ASSERT_EQ(link("a.txt", "b.txt"), 0);
    const ino_t inode = info("a.txt").st_ino;
    ASSERT_TRUE(save("a.txt", "new", "a.BAK"));
    EXPECT_EQ(info("a.txt").st_ino, inode);
    EXPECT_EQ(read("b.txt"), "new"); // shorter than before: the rest is cut off
    EXPECT_EQ(read("a.BAK"), "old contents");
    EXPECT_EQ(info("a.BAK").st_nlink, 1u); // a copy, not another link
    EXPECT_EQ(entries(), 3u);
}

// Here the backup's name is also the target's. The save must still succeed, and the new bytes must
// be what the name holds at the end.
TEST_F(SafeSave, BackupNamedLikeTheFileItselfIsSkipped) {
    platform.write_file("notes.BAK", "old");
    ASSERT_TRUE(save("notes.BAK", "new", "notes.BAK"));
    EXPECT_EQ(read("notes.BAK"), "new");
}

TEST_F(SafeSave, AbandonedSaveLeavesNothing) {
    platform.write_file("notes.txt", "old");
    const int handle = files.create_for_save("notes.txt");
    ASSERT_GE(handle, 0);
    files.write(handle, reinterpret_cast<const uint8_t*>("new"), 3);
    files.abandon_save(handle);
    EXPECT_EQ(read("notes.txt"), "old");
    EXPECT_EQ(entries(), 1u);
}

// The directory stays writable, so a rename over the file would succeed whatever its mode. The
// refusal has to come from looking at the file's own permissions.
TEST_F(SafeSave, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    platform.write_file("locked.txt", "old");
    chmod("locked.txt", 0444);
    EXPECT_FALSE(save("locked.txt", "new", nullptr));
    EXPECT_EQ(read("locked.txt"), "old");
}

// Both are refused when the handle is asked for, before any byte is written.
TEST_F(SafeSave, NoSaveOverADirectoryOrWithoutAName) {
    mkdir("sub", 0755);
    EXPECT_LT(files.create_for_save("sub"), 0);
    EXPECT_LT(files.create_for_save(""), 0);
}

// A directory in which no file can be made, for root as well (the immutable flag).
struct ReadOnlyDirectory {
    std::string path;
    // True only if this object managed to set the flag; the destructor clears it only then.
    bool immutable = false;
    explicit ReadOnlyDirectory(const std::string& p) : path(p) {
        // The mode has to change first, because an immutable directory refuses chmod. The
        // destructor goes the other way round: flag off, then mode.
        chmod(path.c_str(), 0555);
        if (geteuid() == 0) immutable = set_flag(FS_IMMUTABLE_FL);
    }
    ~ReadOnlyDirectory() {
        if (immutable) set_flag(0);
        chmod(path.c_str(), 0755);
    }
    // Sets the immutable flag when given FS_IMMUTABLE_FL and clears it when given 0. Returns false
    // if the directory cannot be opened or the file system refuses either call.
    bool set_flag(int flag) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Only the immutable bit changes; the directory's other flags are written back as read. If
        // reading them failed, nothing is written.
        flags = (flags & ~FS_IMMUTABLE_FL) | flag;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
    // Mode 0555 is enough to stop an ordinary user, but root passes over it and needs the flag.
    bool effective() const { return geteuid() != 0 || immutable; }
};

TEST_F(SafeSave, FailingSaveInAReadOnlyDirectoryKeepsTheOldFile) {
    mkdir("locked", 0755);
    platform.write_file("locked/notes.txt", "old");
    // Must come after the file is written. Being local, it is undone when the test body ends, also
    // on a skip, and so before the fixture's directory goes.
    ReadOnlyDirectory locked("locked");
    if (!locked.effective()) GTEST_SKIP() << "cannot make a directory read-only for root here";
    EXPECT_FALSE(save("locked/notes.txt", "new", "notes.BAK"));
    EXPECT_EQ(read("locked/notes.txt"), "old");
    EXPECT_EQ(files.list_directory("locked")->size(), 1u);
}

// JEXSETUP writes the executable back through the same save: it keeps the file's permission
// bits, owner and links exactly as the editor keeps a text's.
TEST_F(SafeSave, JexsetupWritesAsTheEditorSaves) {
    const auto write = [](const std::string& name, const std::string& bytes) {
        return setup::write_file_safely(name, reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
    };
    platform.write_file("jex", "old executable");
    // The setuid bit is the hard part: on Linux a write by an ordinary user clears it, so an
    // in-place save must end with the bit set again.
    chmod("jex", 04751);
    ASSERT_EQ(link("jex", "jex-linked"), 0);
    const ino_t inode = info("jex").st_ino;
    ASSERT_TRUE(write("jex", "new"));
    EXPECT_EQ(read("jex-linked"), "new"); // a hard link is written in place, not split
    EXPECT_EQ(info("jex").st_ino, inode);
    EXPECT_EQ(info("jex").st_mode & 07777, 04751u);

    mkdir("bin", 0755);
    platform.write_file("bin/real", "old");
    ASSERT_EQ(symlink("bin/real", "through-link"), 0);
    ASSERT_TRUE(write("through-link", "new"));
    EXPECT_TRUE(S_ISLNK(info("through-link").st_mode)); // the link stays a link
    EXPECT_EQ(read("bin/real"), "new");

    // A plain condition and not GTEST_SKIP, so that the checks above count for ordinary users too.
    if (geteuid() == 0) {
        platform.write_file("theirs", "old");
        ASSERT_EQ(chown("theirs", 1234, 5678), 0);
        ASSERT_TRUE(write("theirs", "new"));
        EXPECT_EQ(info("theirs").st_uid, 1234u); // the owner is not taken over
        EXPECT_EQ(info("theirs").st_gid, 5678u);
    }
    EXPECT_EQ(entries(), 4u); // no temporary file left behind
}

} // namespace
} // namespace jex
