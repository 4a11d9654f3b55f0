// The sound-server connection that Qt 6.4's engine lets go of without its main loop's lock, against the test
// session's sound server.
#include "support/PulseAudioClient.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const void *objectOf(const void *address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

void inThisExecutable() {}

} // namespace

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
