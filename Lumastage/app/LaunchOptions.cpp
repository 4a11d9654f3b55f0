#include "LaunchOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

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

QStringList LaunchOptions::withoutToolkitOptions(const QStringList &arguments)
{
    // What the toolkit, its widgets and its X11 platform take off the line when the application starts; it
    // reads "--x" as "-x". Kept in step with the toolkit: an option missing here would be refused as a
    // mistake before the toolkit could take it.
    static const QStringList withValue = {
        QStringLiteral("-platform"),
        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-geometry"),
        QStringLiteral("-qwindowtitle"),
        QStringLiteral("-title"),
        QStringLiteral("-qwindowicon"),
        QStringLiteral("-icon"),
        QStringLiteral("-session"),
        QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),
        QStringLiteral("-display"),
        QStringLiteral("-name"),
        QStringLiteral("-visual"),
    };
    static const QStringList alone = {
        QStringLiteral("-reverse"), QStringLiteral("-testability"), QStringLiteral("-widgetcount"),
        QStringLiteral("-qdevel"),  QStringLiteral("-qdebug"),      QStringLiteral("-sync"),
        QStringLiteral("-nograb"),  QStringLiteral("-dograb"),
    };
    static const QStringList joined = {QStringLiteral("-style="), QStringLiteral("-stylesheet="),
                                       QStringLiteral("-qmljsdebugger=")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString word = arguments.at(i);
        if (i == 0) {
            kept.append(word);
            continue;
        }
        // After "--" every word is a file name, for the toolkit as for us.
        if (word == QLatin1String("--")) {
            kept.append(arguments.mid(i));
            break;
        }
        if (word.startsWith(QLatin1String("--")))
            word.remove(0, 1);
        if (withValue.contains(word) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        if (alone.contains(word) || std::any_of(joined.begin(), joined.end(),
                                                [&](const QString &start) { return word.startsWith(start); }))
            continue;
        kept.append(arguments.at(i));
    }
    return kept;
}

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
