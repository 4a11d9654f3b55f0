// The menu bar: its items, texts, shortcuts and enabling, read from the menu bridge.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class AppActions;
class AppLanguage;
class HelpWindowController;
class QAction;
class QMenuBar;
class QWidget;

// Built once on a menu bar; texts follow the language and enabling follows the bridge, updated in place.
class AppCommands : public QObject {
    Q_OBJECT
public:
    // quitRequested: what File > Quit does (the confirmation runs where the window closes).
    AppCommands(QMenuBar *menuBar, AppActions &actions, AppLanguage &language, HelpWindowController *help,
                std::function<void()> quitRequested, QObject *parent = nullptr);

    // Items by their text key, or by their fixed text for "Server Settings..." and "Quit".
    QAction *item(const QString &key) const { return m_items.value(key); }
    QList<QAction *> items() const { return m_items.values(); }

private:
    QAction *addItem(QWidget *menu, const QString &key, const QList<QKeySequence> &shortcuts,
                     std::function<void()> command);
    void refresh();

    AppActions &m_actions;
    AppLanguage &m_language;
    QHash<QString, QAction *> m_items;
    QHash<QString, std::function<bool()>> m_enabled;
};
