// The lock file and the kernel's exclusive mode: a port another program
// holds is never opened, whatever the lock file's age, and what it holds is
// left as it was; a session holds its port across the closes between its
// exchanges.

#include "host/ports/PortDirectory.h"
#include "host/ports/PortFolder.h"
#include "serial/LockFile.h"
#include "serial/SerialPortUnit.h"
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
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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
        port.SetPortNumber(44);
        second.SetPortNumber(44);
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

    bool Exclusive() const
    {
        const int line = open(device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        int exclusive = -1;
        ioctl(line, TIOCGEXCL, &exclusive);
        close(line);
        return exclusive != 0;
    }

    TempPortFolder folder;
    TestPty device{44};
    std::string lockPath;
    PortDirectory ports;
    SerialPortUnit port{ports};
    SerialPortUnit second{ports}; // another connection of this same program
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
        EXPECT_FALSE(port.Open());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(Content(lockPath), c.content);
    }
}

TEST_F(PortLock, ALockWhoseProcessIsGoneIsTakenOverAndRemovedAtClose)
{
    const pid_t gone = GonePid();
    for (const std::string &content : {Hdb(gone), Binary(gone), std::to_string(gone) + "\n"}) {
        Plant(content);
        ASSERT_TRUE(port.Open());
        EXPECT_EQ(Content(lockPath), Hdb(getpid()));
        // Another connection of this same process is refused too.
        EXPECT_FALSE(second.Open());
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
    // The claim alone, on a thread that may block: it comes before the
    // device is opened at all.
    auto opening = std::async(std::launch::async, [this] {
        PortClaim claim;
        return claim.Take(device.SlavePath());
    });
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
    EXPECT_FALSE(port.Open());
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
    EXPECT_FALSE(port.Open());
    EXPECT_NE(port.Failure().detail.find("exclusive mode"), std::string::npos) << port.Failure().detail;
    int exclusive = 0;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    // Once free, the port is opened exclusively and given back free.
    ASSERT_EQ(ioctl(other, TIOCNXCL), 0);
    ASSERT_TRUE(port.Open());
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    port.Close();
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(other);
}

// A session's port is closed for 200 ms before each exchange; what keeps
// another program (here another connection) off it meanwhile is the hold,
// until the session ends.
TEST_F(PortLock, AHeldPortStaysHeldAcrossItsClosesUntilReleased)
{
    ASSERT_TRUE(port.Hold());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(port.Open());
        port.Close();
        EXPECT_FALSE(second.Open()) << round;
        EXPECT_FALSE(second.Hold()) << round;
        EXPECT_NE(second.Failure().detail.find("in use by another program (process " + std::to_string(getpid())),
                  std::string::npos)
            << second.Failure().detail;
    }
    // Holds nest: the connection's and the session's.
    ASSERT_TRUE(port.Hold());
    port.Release();
    EXPECT_FALSE(second.Open());
    port.Release();
    ASSERT_TRUE(second.Open());
    EXPECT_FALSE(port.Hold());
}

// A program killed while it held the port (SIGKILL) leaves its lock file,
// and on a pseudo-terminal the kernel's exclusive mode: both are its, so both
// are taken over. Exclusive mode without such a lock file is another
// program's, and stays.
TEST_F(PortLock, WhatAKilledHolderLeftIsTakenOver)
{
    const int other = open(device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    close(other);
    ASSERT_TRUE(Exclusive());

    EXPECT_FALSE(port.Open());

    Plant(Hdb(GonePid()));
    ASSERT_TRUE(port.Open()) << port.Failure().detail;
    port.Close();
    EXPECT_FALSE(Exclusive());
    ASSERT_TRUE(port.Open());
}

// A lock file another copy of this tool holds with flock is held, also when
// its process cannot be seen from here (another PID namespace), and also
// while that copy is taking it over from a process that ended: of two copies
// that find one stale lock file, one takes the port.
TEST_F(PortLock, ALockFileHeldWithFlockIsNeverTakenOver)
{
    Plant(Hdb(GonePid()));
    const int held = open(lockPath.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(port.Open());
    EXPECT_NE(port.Failure().detail.find("in use by another program"), std::string::npos) << port.Failure().detail;
    struct stat now{};
    EXPECT_EQ(lstat(lockPath.c_str(), &now), 0);
    close(held);
    EXPECT_TRUE(port.Open());
}
