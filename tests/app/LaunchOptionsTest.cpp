/*
 * Tests LaunchOptions in four ways. parse is run on a table of command lines and checked for its
 * action, exit code, file and output text. withoutToolkitOptions is checked for which words of
 * Qt's own options it removes. The built program is started as a child process under a chosen
 * platform to check what it prints and how it exits. Given a file, the program must show it as the
 * first recent project in a temporary settings file.
 */
#include "app/LaunchOptions.h"
#include "documents/RecentProject.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Prepends a made-up program path because both functions take the whole line with the program name
// first; the path is never run.
QStringList programLine(QStringList arguments)
{
    arguments.prepend(QStringLiteral("/opt/somewhere/lumastage"));
    return arguments;
}
} // namespace

TEST(LaunchOptionsTest, ReadsTheFileOrAnswersHelpVersionAndMistakes)
{
    // Built from the application's name and version at run time, so the -v and --version cases
    // match whatever the test binary sets, newline included.
    const QString version = QCoreApplication::applicationName() + QLatin1Char(' ') +
                            QCoreApplication::applicationVersion() + QLatin1Char('\n');
    using Action = LaunchOptions::Action;
    struct Case {
        const char *name;
        QStringList arguments;
        Action action;
        int exitCode;
        QString file;
        // Output starts with this; empty: no output.
        QString outputStart;
    };
    // In "help wins over a mistake" --bogus comes first, yet help still gives exit code 0 and the
    // usage text. In "-reverse" a word Qt reads is an unknown option once it reaches parse.
    const Case cases[] = {
        {"nothing", {}, Action::run, 0, {}, {}},
        {"a show file",
         {QStringLiteral("Shows/Gala.brevantor")},
         Action::run,
         0,
         QStringLiteral("Shows/Gala.brevantor"),
         {}},
        {"a file named like an option, after --",
         {QStringLiteral("--"), QStringLiteral("-late.brevantor")},
         Action::run,
         0,
         QStringLiteral("-late.brevantor"),
         {}},
        {"--help",
         {QStringLiteral("--help")},
         Action::printAndExit,
         0,
         {},
         QStringLiteral("Usage: lumastage [options] [FILE]\n")},
        {"-h with a file",
         {QStringLiteral("-h"), QStringLiteral("a.brevantor")},
         Action::printAndExit,
         0,
         {},
         QStringLiteral("Usage: lumastage [options] [FILE]\n")},
        {"help wins over a mistake",
         {QStringLiteral("--bogus"), QStringLiteral("--help")},
         Action::printAndExit,
         0,
         {},
         QStringLiteral("Usage: lumastage [options] [FILE]\n")},
        {"--version", {QStringLiteral("--version")}, Action::printAndExit, 0, {}, version},
        {"-v", {QStringLiteral("-v")}, Action::printAndExit, 0, {}, version},
        {"an unknown option",
         {QStringLiteral("--bogus")},
         Action::printAndExit,
         1,
         {},
         QStringLiteral("lumastage: Unknown option 'bogus'.\n")},
        {"a word of Qt's options, given where Qt did not take it",
         {QStringLiteral("-reverse")},
         Action::printAndExit,
         1,
         {},
         QStringLiteral("lumastage: Unknown option 'reverse'.\n")},
        {"two files",
         {QStringLiteral("a.brevantor"), QStringLiteral("b.brevantor")},
         Action::printAndExit,
         1,
         {},
         QStringLiteral("lumastage: give one file to open, not 2.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchOptions options = LaunchOptions::parse(programLine(c.arguments));
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.exitCode, c.exitCode);
        EXPECT_EQ(options.file, c.file);
        // An empty outputStart means parse must print nothing, as for a plain run or a run with
        // one file.
        if (c.outputStart.isEmpty())
            EXPECT_TRUE(options.output.isEmpty()) << options.output.toStdString();
        else
            EXPECT_TRUE(options.output.startsWith(c.outputStart)) << options.output.toStdString();
        // Each exit code 1 case must end with the hint line after its own message, e.g.
        // "lumastage: give one file to open, not 2." then "Try 'lumastage --help' for more
        // information.".
        if (c.exitCode == 1) {
            EXPECT_TRUE(
                options.output.endsWith(QStringLiteral("Try 'lumastage --help' for more information.\n")));
        }
    }
    // The help text must also name both spellings of help and version, the FILE argument and
    // rundown JSON.
    const QString help = LaunchOptions::parse(programLine({QStringLiteral("--help")})).output;
    for (const char *part : {"-h, --help", "-v, --version", "FILE", "rundown JSON"})
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part;
}

// Read before the application starts, the line leaves out what the toolkit takes for itself, in the forms
// the toolkit reads, and keeps everything else for the program's own reading.
TEST(LaunchOptionsTest, LeavesOutTheToolkitsOwnOptions)
{
    struct Case {
        const char *name;
        QStringList arguments;
        QStringList kept;
    };
    const QString file = QStringLiteral("Gala.brevantor");
    // "the value is taken whatever it looks like" shows that -qwindowtitle swallows --help as its
    // value. "a look-alike" shows that only whole option names are removed.
    const Case cases[] = {
        {"nothing of the toolkit's", {file, QStringLiteral("--bogus")}, {file, QStringLiteral("--bogus")}},
        {"an option with its value",
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), file},
         {file}},
        {"two dashes, as the toolkit also reads them",
         {QStringLiteral("--style"), QStringLiteral("fusion"), QStringLiteral("--reverse"), file},
         {file}},
        {"a value joined with =",
         {QStringLiteral("-stylesheet=show.qss"), QStringLiteral("-qmljsdebugger=port:1"), file},
         {file}},
        {"the value is taken whatever it looks like",
         {QStringLiteral("-qwindowtitle"), QStringLiteral("--help"), file},
         {file}},
        {"after -- every word is a file",
         {QStringLiteral("--"), QStringLiteral("-reverse")},
         {QStringLiteral("--"), QStringLiteral("-reverse")}},
        {"a look-alike is not the toolkit's",
         {QStringLiteral("-reversed"), QStringLiteral("-styles")},
         {QStringLiteral("-reversed"), QStringLiteral("-styles")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides get the program path, so the first word must be kept.
        EXPECT_EQ(LaunchOptions::withoutToolkitOptions(programLine(c.arguments)), programLine(c.kept));
    }
}

// The program itself: help and the version are printed and the process ends on its own, before it would
// connect to a display (the platform named here does not exist, so any window would abort the start).
TEST(LaunchOptionsTest, ProgramPrintsHelpAndVersionWithoutAWindow)
{
    // platform goes into QT_QPA_PLATFORM. An empty stdoutStart or stderrStart means that stream
    // must be empty.
    struct Case {
        QStringList arguments;
        QString platform;
        int exitCode;
        QString stdoutStart;
        QString stderrStart;
    };
    // In the last case -style fusion and -reverse are taken by the application before the program
    // reads its line, so only the two files are left and the message counts 2.
    const Case cases[] = {
        {{QStringLiteral("--help")},
         QStringLiteral("none-such"),
         0,
         QStringLiteral("Usage: lumastage [options] [FILE]\n"),
         {}},
        {{QStringLiteral("--version")},
         QStringLiteral("none-such"),
         0,
         QStringLiteral("Lumastage " LUMASTAGE_TEST_VERSION "\n"),
         {}},
        // A mistake is found once the application has taken its own options; it ends before any window.
        {{QStringLiteral("--bogus")},
         QStringLiteral("offscreen"),
         1,
         {},
         QStringLiteral("lumastage: Unknown option 'bogus'.\n")},
        // ... and also where no display can be reached at all.
        {{QStringLiteral("--bogus")},
         QStringLiteral("xcb"),
         1,
         {},
         QStringLiteral("lumastage: Unknown option 'bogus'.\n")},
        {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-reverse"),
          QStringLiteral("a.brevantor"), QStringLiteral("b.brevantor")},
         QStringLiteral("xcb"),
         1,
         {},
         QStringLiteral("lumastage: give one file to open, not 2.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        // Without DISPLAY and WAYLAND_DISPLAY the xcb cases have no display to reach.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(environment);
        // LUMASTAGE_PROGRAM is a string-literal macro naming the built program.
        program.start(QStringLiteral(LUMASTAGE_PROGRAM), c.arguments);
        // The 60 second limit turns a program that waits on a window into a failure instead of a
        // hung test.
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program kept running";
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // NormalExit separates a crash from an exit with a chosen code.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
        if (c.stdoutStart.isEmpty())
            EXPECT_EQ(out, QString());
        else
            EXPECT_TRUE(out.startsWith(c.stdoutStart)) << out.toStdString();
        if (c.stderrStart.isEmpty())
            EXPECT_EQ(err, QString());
        else
            EXPECT_TRUE(err.startsWith(c.stderrStart)) << err.toStdString();
    }
}

// The program itself, given a file: it opens it as Open Project does, which puts it at the top of the recent
// projects in the program's settings.
TEST(LaunchOptionsTest, ProgramOpensTheFileItIsGiven)
{
    struct Case {
        const char *name;
        QString fileName;
        QByteArray bytes;
        QString showName;
    };
    // One case is a show file and one is rundown JSON with rows. Each case's showName is expected
    // as the name of the recent project.
    const Case cases[] = {
        {"show file", QStringLiteral("Gala.brevantor"),
         R"({"showName": "Gala", "createdAt": "2026-03-28T20:00:00Z", "modifiedAt": "2026-03-28T20:00:00Z",
             "cues": [{"title": "Opening"}]})",
         QStringLiteral("Gala")},
        {"rundown JSON", QStringLiteral("rundown.json"),
         R"({"showName": "Rundown", "rows": [{"title": "Welcome"}]})", QStringLiteral("Rundown")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        // The settings path sits under the config folder that XDG_CONFIG_HOME points to below, so
        // the program reads and writes this file in the temporary home.
        const QString settingsPath = home.filePath(QStringLiteral("config/Brevant/Lumastage.conf"));
        {
            // The inner block ends the QSettings before the program starts, so the values are on
            // disk when it reads them.
            QSettings settings(settingsPath, QSettings::IniFormat);
            // This is the same hasChosenLanguage key the language picker writes on continue.
            settings.setValue(QStringLiteral("hasChosenLanguage"), true);
            settings.setValue(QStringLiteral("onboardingV1Seen"), true);
        }
        QFile file(home.filePath(c.fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(environment);
        // Named as a file manager's "Open with" or a terminal in its folder names it.
        program.setWorkingDirectory(home.path());
        // The file is named relative to the working directory set above.
        program.start(QStringLiteral(LUMASTAGE_PROGRAM), {c.fileName});
        ASSERT_TRUE(program.waitForStarted());

        std::optional<RecentProject> first;
        // Each poll opens the settings file afresh to see what the program wrote. Polling stops
        // when a recent project appears or the program has ended.
        const bool opened = QTest::qWaitFor(
            [&] {
                QSettings settings(settingsPath, QSettings::IniFormat);
                const QList<RecentProject> recent = loadRecentProjects(&settings);
                if (!recent.isEmpty())
                    first = recent.first();
                return first.has_value() || program.state() == QProcess::NotRunning;
            },
            60000);
        // A program that opened its file keeps running with its window, so it is killed once the
        // poll ends.
        program.kill();
        program.waitForFinished();
        // opened is false only on timeout; opened with no first means the program exited first,
        // and its stderr is shown.
        ASSERT_TRUE(opened) << "the program did not open the file in time";
        ASSERT_TRUE(first) << "the program ended: " << program.readAllStandardError().toStdString();
        EXPECT_EQ(first->name, c.showName);
        // Canonical paths make the relative name, resolved in the working directory, equal the
        // temporary file even through symbolic links.
        EXPECT_EQ(QFileInfo(first->url).canonicalFilePath(), QFileInfo(file.fileName()).canonicalFilePath());
    }
}
