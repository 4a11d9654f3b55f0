/*
 * Sends every file question of the cue editor through one static entry point. chooseFile turns the
 * extensions into name patterns. If a test script is installed, it hands the title and patterns to
 * that script. Otherwise it builds a filter string and blocks in a modal open dialog. The script
 * sits in a function-local static that a ScriptedAnswers guard swaps in when it is built and puts
 * back when it is destroyed, so guards can nest. Each extension list is built once, on first use,
 * and then shared by reference.
 */
#include "EditorFileChooser.h"

#include <QFileDialog>

namespace {

// Set only by a ScriptedAnswers guard, on the GUI thread.
EditorFileChooser::Script &script()
{
    static EditorFileChooser::Script installed;
    return installed;
}

} // namespace

EditorFileChooser::Answer EditorFileChooser::chooseFile(QWidget *parent, const QString &title,
                                                        const QString &filterName,
                                                        const QStringList &extensions)
{
    // The patterns are built before the script check, so a script sees exactly the patterns the
    // dialog would have offered.
    const QStringList namePatterns = patterns(extensions);
    if (script())
        return script()(title, namePatterns);
    // For example, filterName "Video" with extensions ["mov"] gives the filter "Video (*.mov
    // *.MOV)".
    const QString filter =
        filterName + QStringLiteral(" (") + namePatterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // The dialog returns an empty path on cancel; that becomes nullopt, so a caller never gets an
    // empty string from the dialog path.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

const QStringList &EditorFileChooser::videoExtensions()
{
    // QuickTime, MPEG-4, AVI, MPEG-1/2 (program and transport streams), and the other containers the
    // servers play: MXF, Matroska, WebM, Windows Media, DV, 3GP.
    static const QStringList extensions{QStringLiteral("mov"),  QStringLiteral("qt"),  QStringLiteral("mp4"),
                                        QStringLiteral("m4v"),  QStringLiteral("avi"), QStringLiteral("mpg"),
                                        QStringLiteral("mpeg"), QStringLiteral("m1v"), QStringLiteral("m2v"),
                                        QStringLiteral("ts"),   QStringLiteral("mts"), QStringLiteral("m2ts"),
                                        QStringLiteral("mxf"),  QStringLiteral("mkv"), QStringLiteral("webm"),
                                        QStringLiteral("wmv"),  QStringLiteral("dv"),  QStringLiteral("3gp")};
    return extensions;
}

const QStringList &EditorFileChooser::audioExtensions()
{
    static const QStringList extensions{
        QStringLiteral("wav"), QStringLiteral("aif"),  QStringLiteral("aiff"), QStringLiteral("aifc"),
        QStringLiteral("mp3"), QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("flac"),
        QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("caf")};
    return extensions;
}

QStringList EditorFileChooser::videoAndAudioExtensions()
{
    // Builds a new list on each call, with the video extensions first and the audio extensions
    // after them.
    return videoExtensions() + audioExtensions();
}

QStringList EditorFileChooser::patterns(const QStringList &extensions)
{
    QStringList result;
    result.reserve(extensions.size() * 2);
    for (const QString &extension : extensions) {
        result.append(QStringLiteral("*.") + extension.toLower());
        result.append(QStringLiteral("*.") + extension.toUpper());
    }
    // Removes a repeat when an extension has the same lower and upper case, such as one with no
    // letters. It also removes repeats that come from the input: ["mov", "MOV"] yields "*.mov" and
    // "*.MOV" once each, in first-seen order.
    result.removeDuplicates();
    return result;
}

// The outer script is moved into m_previous before the new one is installed, so the destructor can
// restore it. Guards must therefore end in the reverse order of their creation.
EditorFileChooser::ScriptedAnswers::ScriptedAnswers(Script answers) : m_previous(std::move(script()))
{
    script() = std::move(answers);
}

EditorFileChooser::ScriptedAnswers::~ScriptedAnswers()
{
    // Puts back whatever was installed before this guard, which may be an empty script, so
    // chooseFile opens the dialog again.
    script() = std::move(m_previous);
}
