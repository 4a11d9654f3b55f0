#include "ScreenWatch.h"

#include <QByteArray>
#include <QTest>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The test screens' root is white (Xvfb -wr); nothing that the tests show is.
constexpr quint32 rootWhite = 0xffffff;
// Every fourth pixel of every fourth row: a window part missing shows in more than that.
constexpr int step = 4;

} // namespace

ScreenWatch::ScreenWatch(QScreen *screen)
{
    int defaultScreen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &defaultScreen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    // Qt shows every X screen as a QScreen; the default one is its primary screen, so the output screen is
    // another. Told by its size as well, when there are more than two.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    int index = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++index) {
        const xcb_screen_t *candidate = it.data;
        if (index == defaultScreen || candidate->width_in_pixels != size.width() ||
            candidate->height_in_pixels != size.height() || candidate->root_depth != 24)
            continue;
        m_watching = true;
        m_thread = std::thread([this, connection, root = candidate->root, width = size.width(),
                                height = size.height()] { run(connection, root, width, height); });
        return;
    }
    xcb_disconnect(connection);
}

ScreenWatch::~ScreenWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool ScreenWatch::waitForGrabs(int count, int timeoutMs) const
{
    const int until = m_grabs + count;
    return QTest::qWaitFor([&] { return m_grabs >= until; }, timeoutMs);
}

void ScreenWatch::run(void *connectionHandle, unsigned root, int width, int height)
{
    auto *connection = static_cast<xcb_connection_t *>(connectionHandle);
    while (!m_stop) {
        // What the root shows, its windows included: the screen as the audience sees it.
        xcb_get_image_reply_t *image =
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(root), 0, 0,
                                              quint16(width), quint16(height), ~0u),
                                nullptr);
        if (!image)
            break;
        // Depth 24 comes as 32 bits a pixel.
        const int length = xcb_get_image_data_length(image);
        if (length >= width * height * 4) {
            const uint8_t *data = xcb_get_image_data(image);
            const int stride = length / height;
            bool bare = false;
            for (int y = 0; y < height && !bare; y += step) {
                for (int x = 0; x < width && !bare; x += step) {
                    quint32 pixel;
                    std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
                    bare = (pixel & 0xffffff) == rootWhite;
                }
            }
            if (bare)
                ++m_showingRoot;
            ++m_grabs;
        }
        std::free(image);
    }
    xcb_disconnect(connection);
}
