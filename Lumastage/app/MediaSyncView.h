// The sheet in which the operator checks which of the show's media files are on the playout machines' SMB
// shares and copies the missing ones there.
#pragma once

#include "model/Cue.h"
#include "model/Device.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

class ActivitySpinner;
class MediaSyncListModel;
class MediaSyncManager;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class SymbolLabel;

// Keeps nothing of its own: what it shows is read from the manager whenever the manager says it changed, so
// reopening it shows the same rows, and a check or sync under way goes on when it closes. The list is built
// once per new list from the manager; a row that changes state is repainted in place.
class MediaSyncView : public QDialog {
    Q_OBJECT
public:
    enum class Content { noShareNotice, checkHint, fileList };

    // The cues and devices are those of the moment the sheet is opened; the manager must outlive the sheet.
    MediaSyncView(MediaSyncManager *syncManager, QList<Cue> cues, QList<Device> devices,
                  QWidget *parent = nullptr);
    ~MediaSyncView() override;

    // The CasparCG devices with an SMB share, enabled or not, in list order.
    static QList<Device> shareDevices(const QList<Device> &devices);
    bool canSync() const;
    Content content() const;

    // For the views' own tests and screenshots.
    MediaSyncListModel *listModel() const { return m_model; }
    QListView *fileList() const { return m_list; }
    QPushButton *checkButton() const { return m_checkButton; }
    QPushButton *syncButton() const { return m_syncButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QString syncButtonText() const;
    QLabel *lastSyncLabel() const { return m_lastSync; }
    // The angle of the copying rows' spinners, advanced while a row copies.
    int spinnerAngle() const { return m_spinnerAngle; }

private:
    void check();
    void startSync();
    void rowsReplaced();
    void rowChanged(const QUuid &id);
    void refresh();
    void refreshFooter();
    void refreshSpinnerTimer();
    void advanceSpinners();

    QPointer<MediaSyncManager> m_syncManager;
    QList<Cue> m_cues;
    QList<Device> m_devices;
    bool m_hasShareDevice = false;
    MediaSyncListModel *m_model = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_noShareNotice = nullptr;
    QWidget *m_checkHint = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_lastSync = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_checkButton = nullptr;
    QPushButton *m_syncButton = nullptr;
    SymbolLabel *m_syncIcon = nullptr;
    ActivitySpinner *m_syncSpinner = nullptr;
    QLabel *m_syncText = nullptr;
    // Turns the spinners of the rows being copied; runs only while one is.
    QTimer m_spinnerTimer;
    int m_spinnerAngle = 0;
    // What the sync button shows (enabled, busy) since it was last styled; -1 before the first time.
    int m_shownLook = -1;
};
