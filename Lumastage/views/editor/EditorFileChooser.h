// How the cue editor asks the operator for one media file: a modal open dialog in the program, a scripted
// answer in tests. The editor's file filters live here too, so every picker of the form offers the same
// files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

class EditorFileChooser {
public:
    // The chosen file's path, or none when the operator cancelled.
    using Answer = std::optional<QString>;
    // What a test answers in place of the dialog, given the dialog's title and its name patterns.
    using Script = std::function<Answer(const QString &title, const QStringList &patterns)>;

    // Asks for one existing file (no folder) whose name matches one of the extensions; blocks in a modal
    // dialog until the operator closes it. filterName labels the filter ("Video", "Video en audio").
    static Answer chooseFile(QWidget *parent, const QString &title, const QString &filterName,
                             const QStringList &extensions);

    // Video files: what the playout servers and the local outputs play (movies of every common container).
    static const QStringList &videoExtensions();
    // Audio files a local output can play, offered beside the video files where sound alone is allowed.
    static const QStringList &audioExtensions();
    static QStringList videoAndAudioExtensions();
    // The dialog's name patterns: each extension in lower and in upper case ("*.mov", "*.MOV"), since the
    // dialogs match names with regard to case.
    static QStringList patterns(const QStringList &extensions);

    // While one lives, chooseFile answers through the script and opens no dialog (tests).
    class ScriptedAnswers {
    public:
        explicit ScriptedAnswers(Script script);
        ~ScriptedAnswers();
        ScriptedAnswers(const ScriptedAnswers &) = delete;
        ScriptedAnswers &operator=(const ScriptedAnswers &) = delete;

    private:
        Script m_previous;
    };
};
