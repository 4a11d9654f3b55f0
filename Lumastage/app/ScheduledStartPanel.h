// The popover content from which the operator arms, moves or cancels the automatic start of the show.
#pragma once

#include <QDateTime>
#include <QWidget>

class CueListViewModel;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// Reads the engine's schedule state every time it changes and keeps no schedule of its own; the date field's
// value is the moment the next "Inplannen" or "Bijwerken" arms.
class ScheduledStartPanel : public QWidget {
    Q_OBJECT
public:
    explicit ScheduledStartPanel(CueListViewModel *viewModel, QWidget *parent = nullptr);

    QDateTime scheduleDate() const;
    void setScheduleDate(const QDateTime &date);

    // For the views' own tests and screenshots.
    QDateTimeEdit *dateField() const { return m_dateField; }
    QPushButton *mainButton() const { return m_mainButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *countdownLabel() const { return m_countdownLabel; }
    QFrame *countdownRow() const { return m_countdownRow; }
    QLabel *notice() const { return m_notice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void arm();
    void refresh();
    void refreshCountdown();
    void engineDateChanged();
    void fitWindow();

    CueListViewModel *m_viewModel = nullptr;
    QDateTimeEdit *m_dateField = nullptr;
    QFrame *m_countdownRow = nullptr;
    QLabel *m_countdownLabel = nullptr;
    // Says why nothing was armed when the chosen moment had already passed.
    QLabel *m_notice = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_mainButton = nullptr;
    // Once a second while armed: the countdown moves without any change in the engine.
    QTimer *m_countdownTimer = nullptr;
};
