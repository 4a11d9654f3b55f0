// Entry point of every test executable: GoogleTest inside a Qt application, so that sockets and timers run.
// A folder whose tests lay out text or draw (fonts need the GUI application) compiles this file itself with
// LUMASTAGE_TEST_GUI_APPLICATION defined; it then runs on the offscreen platform unless told otherwise.
// Folders that test widgets define LUMASTAGE_TEST_WIDGETS_APPLICATION instead (a QApplication).
#if defined(LUMASTAGE_TEST_WIDGETS_APPLICATION)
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
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef LUMASTAGE_TEST_GUI_APPLICATION
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumastage"));
    return RUN_ALL_TESTS();
}
