// The application: its one main window, the menu bar, the delegate and the update service.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class AppCommands;
class AppDelegate;
class ContentView;
class EngineClock;
class HelpWindowController;
class QSessionManager;
class QSettings;
class UpdateManager;

// Created once by main, after the QApplication. Quitting goes through the delegate on every road: the Quit
// item, closing the main window and the end of the desktop session; no other window keeps the process alive.
class BrevantorApp : public QObject {
    Q_OBJECT
public:
    BrevantorApp();
    ~BrevantorApp() override;

    // Shows the main window and runs until the program quits; a non-empty fileToOpen is opened as soon as
    // the start screen is up, as the start screen's Open Project would.
    int run(const QString &fileToOpen = {});
    ContentView *contentView() const { return m_contentView.get(); }

private:
    void installUpdateEntries();
    bool confirmQuit();
    void commitData(QSessionManager &manager);

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<EngineClock> m_clock;
    AppDelegate *m_delegate = nullptr;
    UpdateManager *m_updateManager = nullptr;
    HelpWindowController *m_help = nullptr;
    std::unique_ptr<ContentView> m_contentView;
    AppCommands *m_commands = nullptr;
    // Set once the operator has confirmed, so the window's own close does not ask again.
    bool m_quitConfirmed = false;
};
