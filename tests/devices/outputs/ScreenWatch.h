// Looks at an output screen from a thread of its own, over an X connection of its own, so that it keeps
// looking while the GUI thread is busy (building a window, closing a player): what the audience would see
// then is seen too.
#pragma once

#include <QScreen>
#include <atomic>
#include <thread>

class ScreenWatch {
public:
    // Watches the X screen that shows the QScreen (a screen of the test session's X server other than the
    // default one). Starts at once; isWatching() tells whether it could.
    explicit ScreenWatch(QScreen *screen);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    bool isWatching() const { return m_watching; }
    // Grabs of the whole screen so far.
    int grabs() const { return m_grabs; }
    // Grabs that showed any of the bare root (the white of the test screens) anywhere on the screen.
    int grabsShowingTheRoot() const { return m_showingRoot; }
    // Waits (running the event loop) until count more grabs have been taken; false at the time limit.
    bool waitForGrabs(int count, int timeoutMs = 20000) const;

private:
    void run(void *connection, unsigned root, int width, int height);

    std::atomic<bool> m_watching{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_grabs{0};
    std::atomic<int> m_showingRoot{0};
    std::thread m_thread;
};
