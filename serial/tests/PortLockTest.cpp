// The lock file and the kernel's exclusive mode: a port another program
// holds is never opened, whatever the lock file's age, and what it holds is
// left as it was.

#include "host/PortFolder.h"
#include "serial/LockFile.h"
#include "serial/PortHandle.h"
#include "TempPortFolder.h"
#include "TestPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const LineSettings Line{9600, 8, 0, 1};

std::string Content(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string Hdb(pid_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", int(pid));
    return text;
}

std::string Binary(pid_t pid)
{
    const int value = pid;
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// A process id that no process has: a child that has ended and been reaped.
pid_t GonePid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A pty linked as COM44, the path of its lock file, and a clean lock folder
// afterwards.
class PortLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Ready());
        lockPath = LockFile::PathFor(device.SlavePath());
        ASSERT_FALSE(lockPath.empty());
        unlink(lockPath.c_str());
    }
    void TearDown() override { unlink(lockPath.c_str()); }

    void Plant(const std::string &content, std::chrono::seconds age = 0s)
    {
        std::ofstream(lockPath, std::ios::binary) << content;
        // A lock file an hour old: no age makes another program's lock stale.
        const timespec times[2] = {{time(nullptr) - age.count(), 0}, {time(nullptr) - age.count(), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, lockPath.c_str(), times, 0), 0);
    }

    TempPortFolder folder;
    TestPty device{44};
    std::string lockPath;
    PortHandle port;
};

} // namespace

// minicom and the other lockdev users hold their lock file without flock.
TEST_F(PortLock, AnotherProgramsLockHoldsForAsLongAsItsProcessRuns)
{
    const pid_t parent = getppid(); // alive, and not this process
    const struct
    {
        const char *what;
        std::string content;
    } held[] = {
        {"ten characters", Hdb(parent)},
        {"binary", Binary(parent)},
        {"decimal first line", std::to_string(parent) + "\nminicom\nbench\n"},
        {"names no process", "garbage\n"},
        {"empty, being written", ""},
    };
    for (const auto &c : held) {
        SCOPED_TRACE(c.what);
        Plant(c.content, 3600s);
        EXPECT_FALSE(port.Open(device.SlavePath(), Line));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(Content(lockPath), c.content);
    }
}

TEST_F(PortLock, ALockWhoseProcessIsGoneIsTakenOverAndRemovedAtClose)
{
    const pid_t gone = GonePid();
    for (const std::string &content : {Hdb(gone), Binary(gone), std::to_string(gone) + "\n"}) {
        Plant(content);
        ASSERT_TRUE(port.Open(device.SlavePath(), Line));
        EXPECT_EQ(Content(lockPath), Hdb(getpid()));
        // Another handle of this same process is refused too.
        PortHandle second;
        EXPECT_FALSE(second.Open(device.SlavePath(), Line));
        port.Close();
        struct stat info{};
        EXPECT_NE(lstat(lockPath.c_str(), &info), 0);
    }
}

// /run/lock is writable by every user. A FIFO there would block the reader of
// the lock file until somebody writes to it; a link would have the lock
// file's check read, or its removal act on, something else.
TEST_F(PortLock, WhatIsNoPlainFileAtTheLockFilesNameIsNeitherWaitedOnNorRemoved)
{
    ASSERT_EQ(mkfifo(lockPath.c_str(), 0666), 0);
    auto opening = std::async(std::launch::async, [this] { return port.Open(device.SlavePath(), Line); });
    const bool ended = opening.wait_for(10s) == std::future_status::ready;
    if (!ended) {
        // Let the blocked open go, so that the test fails instead of hanging.
        const int writer = open(lockPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(opening.get());
    struct stat info{};
    ASSERT_EQ(lstat(lockPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    unlink(lockPath.c_str());

    // A link to a stale lock file elsewhere.
    const std::string elsewhere = PortFolder() + "/elsewhere";
    std::ofstream(elsewhere) << Hdb(GonePid());
    ASSERT_EQ(symlink(elsewhere.c_str(), lockPath.c_str()), 0);
    EXPECT_FALSE(port.Open(device.SlavePath(), Line));
    ASSERT_EQ(lstat(lockPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(lstat(elsewhere.c_str(), &info), 0);
}

// A program that holds the port in the kernel's exclusive mode only. Root
// can open it all the same, so the mode itself must be looked at; and the
// mode stays the other program's.
TEST_F(PortLock, AnotherProgramsExclusiveModeHoldsAndStays)
{
    const int other = open(device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    EXPECT_FALSE(port.Open(device.SlavePath(), Line));
    int exclusive = 0;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    // Once free, the port is opened exclusively and given back free.
    ASSERT_EQ(ioctl(other, TIOCNXCL), 0);
    ASSERT_TRUE(port.Open(device.SlavePath(), Line));
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    port.Close();
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(other);
}
