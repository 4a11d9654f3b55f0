// A client of the test session's sound server on a threaded main loop of its own, made the way Qt's sound
// engine makes its own: for tests of what the program puts between Qt and the sound library. A test
// executable that includes it links libpulse after the program's libraries (whose own definitions must come
// first).
#pragma once

#include <pulse/pulseaudio.h>

#include <functional>

class PulseAudioClient {
public:
    // The sound library's rule for callers outside its loop's thread.
    class Lock {
    public:
        explicit Lock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    PulseAudioClient()
    {
        m_loop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(m_loop);
        const Lock lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "lumastage-test");
        pa_context_set_state_callback(m_context, signalLoop, m_loop);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return;
        waitLocked([this] { return !PA_CONTEXT_IS_GOOD(state()) || state() == PA_CONTEXT_READY; });
    }

    ~PulseAudioClient()
    {
        if (m_context) {
            const Lock lock(m_loop);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }

    PulseAudioClient(const PulseAudioClient &) = delete;
    PulseAudioClient &operator=(const PulseAudioClient &) = delete;

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }
    bool connected()
    {
        const Lock lock(m_loop);
        return state() == PA_CONTEXT_READY;
    }

    // Waits, holding the lock, until the condition holds; the loop signals at every state change that the
    // callbacks given signalLoop report. A sound server that never answers ends the test at its time limit.
    void waitLocked(const std::function<bool()> &condition)
    {
        while (!condition())
            pa_threaded_mainloop_wait(m_loop);
    }

    // Lets go of the connection in the order of Qt 6.4's engine (on exit and on a failed connection): the
    // context is disconnected and dropped without the loop's lock, while the loop's thread runs, and only
    // then is the loop stopped and freed.
    void releaseAsQtSixFourDoes()
    {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    // A state callback (context, stream) or an operation's callback that wakes waitLocked.
    static void signalLoop(pa_context *, void *loop) { signal(loop); }
    static void signalStream(pa_stream *, void *loop) { signal(loop); }
    static void signal(void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }

private:
    pa_context_state_t state() const { return pa_context_get_state(m_context); }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
