#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The frame the window manager adds. Known once a window has been on screen; before that a title bar as tall
// as the common desktops draw one (GNOME's is the tallest, about 37 px) and a thin border.
QMargins frameMargins(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    constexpr int titleBar = 38;
    constexpr int border = 2;
    return {border, titleBar + border, border, border};
}

} // namespace

void placeOnScreen(QWidget *window, const QSize &preferred, QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(preferred);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins(window);
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSize()));
    const QSize outer(window->width() + frame.left() + frame.right(),
                      window->height() + frame.top() + frame.bottom());
    // A top-level's position is that of its frame.
    window->move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
                 available.y() + std::max(0, (available.height() - outer.height()) / 2));
}
