#include "LaunchOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {
LaunchOptions printAndExit(int exitCode, const QString &output)
{
    LaunchOptions options;
    options.action = LaunchOptions::Action::printAndExit;
    options.exitCode = exitCode;
    options.output = output;
    return options;
}
} // namespace

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs live broadcast shows from a cue list."));
    // Qt's own one-dash words (-reverse, -stylesheet) must not read as -r -e -v ... or -s -t ... -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A show file (.brevantor) or rundown JSON file to open."),
                                 QStringLiteral("[FILE]"));
    const bool parsed = parser.parse(arguments);

    // Asked for help or the version, the program answers that whatever else the line holds.
    if (parser.isSet(help)) {
        // The usage line names the command as it is installed, wherever it was started from.
        QString text = parser.helpText();
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: lumastage"));
        return printAndExit(0, text);
    }
    if (parser.isSet(version))
        return printAndExit(0, QCoreApplication::applicationName() + QLatin1Char(' ') +
                                   QCoreApplication::applicationVersion() + QLatin1Char('\n'));

    const QString hint = QStringLiteral("Try 'lumastage --help' for more information.\n");
    if (!parsed)
        return printAndExit(1, QStringLiteral("lumastage: ") + parser.errorText() + QLatin1Char('\n') + hint);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return printAndExit(
            1, QStringLiteral("lumastage: give one file to open, not %1.\n").arg(files.size()) + hint);
    LaunchOptions options;
    if (!files.isEmpty())
        options.file = files.first();
    return options;
}
