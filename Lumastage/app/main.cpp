// Lumastage: runs live broadcast shows from a cue list.
#include "BrevantorApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Qt 6.4's GStreamer media backend now and then never draws the first file on a freshly built output
    // window; its FFmpeg backend plays reliably. An explicit choice in the environment still wins.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumastage"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMASTAGE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumastage"));
    BrevantorApp app;
    return app.run();
}
