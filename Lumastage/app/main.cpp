// Lumastage: runs live broadcast shows from a cue list.
#include "BrevantorApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumastage"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMASTAGE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumastage"));
    BrevantorApp app;
    return app.run();
}
