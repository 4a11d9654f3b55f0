// The row above the main content: the three tabs, the show's elapsed time and the timer window buttons.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class CueListViewModel;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// Built once and updated in place; the selected tab belongs to the main window, which the row tells of a
// click and which tells the row what is selected.
class TabBarView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showTimer;
        std::function<void()> showTimerFullScreen;
    };

    TabBarView(CueListViewModel *viewModel, Actions actions, QWidget *parent = nullptr);

    // In the main window's tab order: show overview, looping, channel control.
    void setSelectedTab(int tab);
    int selectedTab() const { return m_selectedTab; }
    // Reads the platform's screen list again, as a rebuild of the row would.
    void refreshScreens();

    // For the views' own tests and screenshots.
    QPushButton *tabButton(int tab) const { return m_tabs.value(tab).button; }
    QLabel *tabTitle(int tab) const { return m_tabs.value(tab).title; }
    QFrame *tabBar(int tab) const { return m_tabs.value(tab).bar; }
    QFrame *elapsedBadge() const { return m_elapsedBadge; }
    QLabel *elapsedLabel() const { return m_elapsedLabel; }
    QPushButton *timerButton() const { return m_timerButton; }
    QPushButton *secondMonitorButton() const { return m_secondMonitorButton; }

signals:
    void tabClicked(int tab);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Tab {
        QPushButton *button = nullptr;
        QLabel *title = nullptr;
        QFrame *bar = nullptr;
        QString titleKey;
    };

    void addTab(const QString &titleKey, const QString &symbolName);
    QPushButton *makeTimerButton(const QString &objectName, const QString &symbolName, const QString &text,
                                 const QColor &color, const QString &background);
    void retranslate();
    void refreshSelection();
    void refreshElapsed();

    CueListViewModel *m_viewModel = nullptr;
    Actions m_actions;
    QList<Tab> m_tabs;
    int m_selectedTab = 0;
    QFrame *m_elapsedBadge = nullptr;
    QLabel *m_elapsedLabel = nullptr;
    QPushButton *m_timerButton = nullptr;
    QPushButton *m_secondMonitorButton = nullptr;
    // Never paused: the elapsed time moves on without any change in the model.
    QTimer *m_elapsedTimer = nullptr;
};
