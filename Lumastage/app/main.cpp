// Lumastage: runs live broadcast shows from a cue list.
#include "BrevantorApp.h"
#include "LaunchOptions.h"
#include "devices/PlaybackAllocator.h"
#include "model/Log.h"
#include "sound/SoundServerLink.h"
#include "sound/SoundServerOutputs.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

namespace {
int printAndExit(const LaunchOptions &options)
{
    std::fputs(options.output.toLocal8Bit().constData(), options.exitCode == 0 ? stdout : stderr);
    return options.exitCode;
}
} // namespace

int main(int argc, char **argv)
{
    // Before anything starts a thread.
    configureAllocatorForPlayback();
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumastage"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMASTAGE_VERSION));
    // Help, the version and a mistake are answered before the application connects to a display, so they also
    // work where there is none.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const LaunchOptions early = LaunchOptions::parse(LaunchOptions::withoutToolkitOptions(rawArguments));
    if (early.action == LaunchOptions::Action::printAndExit)
        return printAndExit(early);

    // Qt 6.4's GStreamer media backend now and then never draws the first file on a freshly built output
    // window; its FFmpeg backend plays reliably. An explicit choice in the environment still wins.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication application(argc, argv);
    // The application has taken its own options (-platform, -style, ...) off the line; the rest is ours.
    const LaunchOptions options = LaunchOptions::parse(QCoreApplication::arguments());
    if (options.action == LaunchOptions::Action::printAndExit)
        return printAndExit(options);
    // The sound server's outputs are known by the time the settings or a local output ask for them.
    SoundServerLink::instance();
    // Without the program's own sound system, Qt's own PulseAudio code plays the outputs' sound, with the
    // faults that system is there for: whoever reads the log of a show with sound trouble learns it here.
    if (!soundServerOutputsInstalled())
        logLine(QStringLiteral(
                    "Lokale Output: Eigen geluidssysteem niet actief onder Qt %1 \u2014 geluid via Qt zelf")
                    .arg(QString::fromLatin1(qVersion())));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumastage"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app/lumastage.svg")));
    BrevantorApp app;
    return app.run(options.file);
}
