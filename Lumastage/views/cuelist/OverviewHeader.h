// The overview's top bands: show header, next-scheduled banner and statistics bar, and the empty state.
#pragma once

#include "engine/CueListViewModel.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QToolButton;
class QTimer;
class StatBadge;

// What the banner shows at one moment; none when no start is within reach.
struct BannerState {
    bool urgent = false; // the red variant of the last ten seconds
    bool blinkOn = true;
    QString title;
    QString scheduledText;
    QString countdown;
    double progress = 0; // 0 a minute before the start, 1 at the start
};

class OverviewHeader : public QWidget {
    Q_OBJECT
public:
    explicit OverviewHeader(CueListViewModel *viewModel, QWidget *parent = nullptr);

    // The hour after the present one at minute 0 in now's zone, carried into the next day after 23:00.
    static QDateTime nextFullHour(const QDateTime &now);
    // Whole seconds as "mm:ss"; a value that is not finite is 0.
    static QString countdownText(double seconds);
    static std::optional<BannerState>
    bannerState(const std::optional<CueListViewModel::NextScheduledInfo> &info, const QDateTime &now);

    void refresh();
    void refreshBanner();

    QLineEdit *nameField() const { return m_name; }
    QTimeEdit *plannedStartField() const { return m_planned; }
    QToolButton *clearPlannedStartButton() const { return m_clearPlanned; }
    QSpinBox *versionField() const { return m_version; }
    QList<StatBadge *> badges() const { return m_badges; }
    // Empty while no cue runs.
    QString positionText() const;
    const std::optional<BannerState> &banner() const { return m_bannerState; }

private:
    // The planned start as the field shows it, in local time: the stored start, else the next full hour.
    QDateTime shownPlannedStart() const;

    CueListViewModel *m_model = nullptr;
    QLineEdit *m_name = nullptr;
    QTimeEdit *m_planned = nullptr;
    QToolButton *m_clearPlanned = nullptr;
    QSpinBox *m_version = nullptr;
    QWidget *m_banner = nullptr;
    QTimer *m_bannerTimer = nullptr;
    std::optional<BannerState> m_bannerState;
    QList<StatBadge *> m_badges;
    QWidget *m_positionBadge = nullptr;
    QLabel *m_position = nullptr;
};
