// Entry point of every test executable: GoogleTest inside a Qt application, so that sockets and timers run.
// A folder whose tests lay out text or draw (fonts need the GUI application) compiles this file itself with
// LUMASTAGE_TEST_GUI_APPLICATION defined; it then runs on the offscreen platform unless told otherwise.
// Executables built with LUMASTAGE_TEST_WIDGETS get a QApplication on the X server instead, for real windows.
// Folders that test widgets off screen define LUMASTAGE_TEST_WIDGETS_APPLICATION (a QApplication, offscreen).
// Executables that play media on real windows define LUMASTAGE_TEST_PLAYBACK: they run with the program's
// allocator settings. Executables that read media as the program does define
// LUMASTAGE_TEST_PROGRAM_MEDIA_BACKEND: they use the program's media backend, FFmpeg, unless QT_MEDIA_BACKEND
// says otherwise.
#if defined(LUMASTAGE_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(LUMASTAGE_TEST_WIDGETS_APPLICATION)
#include <QApplication>
using TestApplication = QApplication;
#define LUMASTAGE_TEST_GUI_APPLICATION
#elif defined(LUMASTAGE_TEST_GUI_APPLICATION)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include "StdoutCapture.h"
#if defined(LUMASTAGE_TEST_PLAYBACK)
#include "devices/PlaybackAllocator.h"
#endif

#include <gtest/gtest.h>
#include <time.h>

int main(int argc, char **argv)
{
#if defined(LUMASTAGE_TEST_PLAYBACK)
    configureAllocatorForPlayback();
#endif
    // Operators see and type local time while the program stores UTC: every test runs in a zone with
    // daylight saving, where a time taken in the wrong zone is an hour or two off, never by chance right.
    qputenv("TZ", "Europe/Amsterdam");
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    StdoutCapture::passFailuresThrough();
    // Listing the tests (CTest's discovery) runs none of them: it needs no application, nor an X server.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
#if defined(LUMASTAGE_TEST_WIDGETS)
    // What is on the screens is grabbed and checked: an off-screen platform would pass nothing real.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt 6.4's GStreamer backend now and then never draws the first file on a new window.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#elif defined(LUMASTAGE_TEST_GUI_APPLICATION)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#if defined(LUMASTAGE_TEST_PROGRAM_MEDIA_BACKEND)
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
    TestApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumastage"));
    return RUN_ALL_TESTS();
}
