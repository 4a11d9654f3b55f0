// The strip of checks and indicators above the transport bar: reset, media check and sync, the media badge,
// the end of a webinar, the web and Stream Deck indicators and the cloud button.
#pragma once

#include <QScrollArea>

class CueListViewModel;
class MediaAvailabilityBadge;
class MediaSyncManager;
class QLabel;
class QMessageBox;
class QPushButton;
class StreamDeckManager;
class SymbolLabel;
class WebDashboardControl;

// Built once and updated in place from the objects it reads; it keeps no state of its own. The strip scrolls
// sideways in a narrow window, without scroll bars.
class MainToolbar : public QScrollArea {
    Q_OBJECT
public:
    // What the strip reads; a null object hides what it would show.
    struct Sources {
        WebDashboardControl *webServer = nullptr;
        StreamDeckManager *streamDeck = nullptr;
        MediaSyncManager *mediaSync = nullptr;
    };

    MainToolbar(CueListViewModel *viewModel, Sources sources, QWidget *parent = nullptr);

    // The colour of the verify button from the check's counts: red when any is missing, green when any was
    // found and every server could be asked, else orange.
    static QColor verifyColor(int verifiedCount, int missingCount, int noConnectionCount = 0);

    // For the views' own tests and screenshots.
    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *verifyButton() const { return m_verifyButton; }
    QColor shownVerifyColor() const { return m_verifyColor; }
    bool verifySpinnerShown() const;
    QPushButton *mediaSyncButton() const { return m_mediaSyncButton; }
    MediaAvailabilityBadge *mediaBadge() const { return m_badge; }
    QPushButton *endWebinarButton() const { return m_endWebinarButton; }
    QMessageBox *endWebinarConfirmation() const { return m_confirmation; }
    QWidget *webIndicator() const { return m_webIndicator; }
    QWidget *streamDeckIndicator() const { return m_streamDeckIndicator; }
    QPushButton *cloudButton() const { return m_cloudButton; }

signals:
    // The main window presents the media sync sheet.
    void mediaSyncRequested();
    // The main window shows or hides the cloud dashboard popover at the cloud button.
    void cloudPopoverToggled();

private:
    QPushButton *pillButton(const QString &objectName, QWidget *icon, QLabel *text);
    QWidget *statusPill(const QString &objectName, const QString &label, const QColor &color);
    void confirmEndWebinar();
    void retranslate();
    void refreshVerify();
    void refreshMediaSync();
    void refreshEndWebinar();
    void fitToContents(QPushButton *button);
    void refreshIndicators();

    CueListViewModel *m_viewModel = nullptr;
    Sources m_sources;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_verifyButton = nullptr;
    SymbolLabel *m_verifyIcon = nullptr;
    QWidget *m_verifySpinner = nullptr;
    QLabel *m_verifyText = nullptr;
    QColor m_verifyColor;
    QPushButton *m_mediaSyncButton = nullptr;
    SymbolLabel *m_syncIcon = nullptr;
    QWidget *m_syncSpinner = nullptr;
    QLabel *m_syncText = nullptr;
    MediaAvailabilityBadge *m_badge = nullptr;
    QPushButton *m_endWebinarButton = nullptr;
    QLabel *m_endWebinarText = nullptr;
    QMessageBox *m_confirmation = nullptr;
    QWidget *m_webIndicator = nullptr;
    QWidget *m_streamDeckIndicator = nullptr;
    QPushButton *m_cloudButton = nullptr;
    SymbolLabel *m_cloudIcon = nullptr;
};
