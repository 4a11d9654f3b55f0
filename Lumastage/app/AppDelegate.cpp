/*
 * Stores the launch setting and runs the modal quit question. applicationShouldTerminate holds
 * document reads through the bridge's Hold, asks through askToTerminate, and lets the reads go
 * only when the quit is cancelled. askToTerminate reads hasUnsavedChanges and quickSave from the
 * bridge on each call. It then shows either a three-button form for unsaved changes or a
 * two-button plain form.
 */
#include "AppDelegate.h"

#include "AppActions.h"
#include "model/AppLanguage.h"
#include "model/Log.h"
#include "views/style/PlainText.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace {
// Button texts are shown as written: "&" is not a mnemonic marker here.
QString buttonText(const QString &text)
{
    QString escaped = text;
    // Example: a translated "Opslaan & stop" becomes "Opslaan && stop", which the button shows
    // with a single "&".
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

AppDelegate::AppDelegate(AppActions &actions, AppLanguage &language, QObject *parent)
    : QObject(parent), m_actions(actions), m_language(language)
{
}

void AppDelegate::applicationDidFinishLaunching(QSettings &settings)
{
    settings.setValue(QStringLiteral("NSQuitAlwaysKeepsWindows"), false);
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(QWidget *dialogParent)
{
    // The question and its save are about the show on screen: a file read meanwhile waits for the answer,
    // and is taken in only when the program stays open (on a quit it ends with the documents).
    const AppActions::Action letReadsGo =
        m_actions.holdDocumentReads ? m_actions.holdDocumentReads() : AppActions::Action();
    const TerminateReply reply = askToTerminate(dialogParent);
    // On terminateNow the release is never called, so any held read stays held until the program
    // ends.
    if (reply == TerminateReply::cancel && letReadsGo)
        letReadsGo();
    return reply;
}

AppDelegate::TerminateReply AppDelegate::askToTerminate(QWidget *dialogParent)
{
    const auto text = [this](const char *key) { return m_language.localized(QString::fromLatin1(key)); };
    // A missing query counts as no unsaved changes and gives the plain question.
    const bool unsaved = m_actions.hasUnsavedChanges && m_actions.hasUnsavedChanges();

    QMessageBox alert(dialogParent);
    alert.setIcon(QMessageBox::Warning);
    // Application-modal, so the timer and help windows are blocked too while the operator answers.
    alert.setWindowModality(Qt::ApplicationModal);
    if (unsaved) {
        setAlertText(&alert, text("quit.unsaved_title"), text("quit.unsaved_message"));
        QPushButton *save = alert.addButton(buttonText(text("quit.save_quit")), QMessageBox::AcceptRole);
        QPushButton *discard =
            alert.addButton(buttonText(text("quit.no_save")), QMessageBox::DestructiveRole);
        QPushButton *cancel = alert.addButton(buttonText(text("quit.cancel")), QMessageBox::RejectRole);
        alert.setDefaultButton(save);
        // Escape picks Cancel, which falls through to the cancel return below.
        alert.setEscapeButton(cancel);
        alert.exec();
        if (alert.clickedButton() == discard)
            return TerminateReply::terminateNow;
        // Any answer other than Discard or Save, such as Cancel or Escape, cancels the quit.
        if (alert.clickedButton() != save)
            return TerminateReply::cancel;
        if (!m_actions.quickSave)
            return TerminateReply::terminateNow;
        // The save's bool decides. True quits. False (a failed save or a cancelled file dialog)
        // logs, tells the operator and keeps the program open.
        if (m_actions.quickSave())
            return TerminateReply::terminateNow;
        logLine(QStringLiteral("Quit cancelled: the show was not saved"));
        QMessageBox::information(dialogParent, text("quit.unsaved_title"),
                                 m_language.current() == AppLang::en
                                     ? QStringLiteral("The show was not saved, so Lumastage stays open.")
                                     : QStringLiteral("De show is niet opgeslagen; Lumastage blijft open."));
        return TerminateReply::cancel;
    }
    setAlertText(&alert, text("quit.title"), text("quit.message"));
    QPushButton *quit = alert.addButton(buttonText(text("quit.confirm")), QMessageBox::AcceptRole);
    QPushButton *cancel = alert.addButton(buttonText(text("quit.cancel")), QMessageBox::RejectRole);
    alert.setDefaultButton(quit);
    alert.setEscapeButton(cancel);
    alert.exec();
    // Only the Quit button quits; Escape or closing the box cancels.
    return alert.clickedButton() == quit ? TerminateReply::terminateNow : TerminateReply::cancel;
}
