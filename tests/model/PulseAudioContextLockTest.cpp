// The sound-server connection that Qt 6.4's engine lets go of without its main loop's lock, against the test
// session's sound server.
#include "support/PulseAudioClient.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

const void *objectOf(const void *address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

void inThisExecutable() {}

// A connection that, like Qt's engine, is let go of from the shared libraries' destructors, after the
// program's own.
PulseAudioClient *clientAtExit = nullptr;

// Whether a disconnect waits for the loop's lock: another thread holds it until the disconnect has returned,
// or gives up after a while, so that a disconnect made without the lock comes back while it is still held.
__attribute__((destructor)) void letGoOfTheClientAtExit()
{
    if (!clientAtExit)
        return;
    std::atomic<bool> held{false};
    std::atomic<bool> returned{false};
    bool returnedWhileHeld = false;
    std::thread holder([&] {
        const PulseAudioClient::Lock lock(clientAtExit->loop());
        held = true;
        for (int waited = 0; waited < 1000 && !returned; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returnedWhileHeld = returned;
    });
    while (!held)
        std::this_thread::yield();
    pa_context_disconnect(clientAtExit->context());
    returned = true;
    holder.join();
    clientAtExit->releaseAsQtSixFourDoes();
    std::fputs(returnedWhileHeld ? "disconnected without the lock\n" : "disconnected under the lock\n",
               stdout);
    std::fflush(stdout);
}

} // namespace

// Run by the next test in a process of its own.
TEST(PulseAudioContextLockTest, DISABLED_ConnectionLetGoOfAtExit)
{
    clientAtExit = new PulseAudioClient;
    ASSERT_TRUE(clientAtExit->connected()) << "sound server of the test session missing";
}

// Qt's engine lets go of its connection after the program's own destructors have run: the lock must still be
// taken then.
TEST(PulseAudioContextLockTest, TheLockHoldsWhenTheEngineLetsGoAtExit)
{
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=PulseAudioContextLockTest.DISABLED_ConnectionLetGoOfAtExit")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("disconnected under the lock"))) << output.toStdString();
}

// Where the sound library looks them up: in the program, ahead of its own.
TEST(PulseAudioContextLockTest, TheLockingFunctionsAreThoseOfTheExecutable)
{
    const void *executable = objectOf(reinterpret_cast<const void *>(&inThisExecutable));
    ASSERT_NE(executable, nullptr);
    for (const char *name : {"pa_threaded_mainloop_get_api", "pa_threaded_mainloop_free", "pa_context_new",
                             "pa_context_new_with_proplist", "pa_context_disconnect", "pa_context_unref"}) {
        const void *function = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(function, nullptr) << name;
        EXPECT_EQ(objectOf(function), executable) << name << " is the sound library's own";
    }
}

// The engine's loop thread is woken by the first event that the disconnect frees and sweeps freed events out
// while the rest are still being freed from this thread: without the loop's lock, its count of freed events
// went wrong and the process aborted in the sound library. Each round keeps the loop's thread busy with
// answers while the connection goes, as a sound server's notices do at a program's end.
TEST(PulseAudioContextLockTest, AConnectionLetGoOfWithoutTheLockLeavesTheLoopWhole)
{
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        PulseAudioClient client;
        ASSERT_TRUE(client.connected()) << "sound server of the test session missing";
        {
            const PulseAudioClient::Lock lock(client.loop());
            for (int request = 0; request < 16; ++request) {
                pa_operation *operation = pa_context_get_server_info(
                    client.context(), [](pa_context *, const pa_server_info *, void *) {}, nullptr);
                if (operation)
                    pa_operation_unref(operation);
            }
        }
        client.releaseAsQtSixFourDoes();
    }
}
