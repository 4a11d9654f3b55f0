// The program's launch setting and its quit confirmation, which every way of quitting goes through.
#pragma once

#include <QObject>

class AppActions;
class AppLanguage;
class QSettings;
class QWidget;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { terminateNow, cancel };

    AppDelegate(AppActions &actions, AppLanguage &language, QObject *parent = nullptr);

    // Stored as the desktop it came from expects; Linux restores no windows, so it has no effect here.
    void applicationDidFinishLaunching(QSettings &settings);
    // Asks the operator, modally; with unsaved changes offers to save first. A save that did not put the show
    // on disk (failed, or its file dialog cancelled) cancels the quit. A show file read meanwhile replaces
    // the show only after a cancelled quit.
    TerminateReply applicationShouldTerminate(QWidget *dialogParent);

private:
    TerminateReply askToTerminate(QWidget *dialogParent);

    AppActions &m_actions;
    AppLanguage &m_language;
};
