// A video cue's playout device or local output, its clip, check, source file and test playback.
#pragma once

#include "EditorSection.h"

#include <QString>
#include <memory>

class ActivitySpinner;
class DevicePicker;
class InstartServerMedia;
class IntegerField;
class ElidedLabel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class TestPlaybackControls;
class ToggleSwitch;

// Two layouts by the type of the cue's device: a local video output, or a playout server (any other device,
// none, or one the hub does not know). Both are built once and only shown or hidden, so a switch clears
// nothing. Files dropped anywhere on the section go to the form's drop action.
class InstartVideoSection : public EditorSection {
    Q_OBJECT
public:
    explicit InstartVideoSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;

    // "Kies..." of the local output's file row: the chosen file becomes the cue's path, then its duration is
    // read.
    void chooseLocalVideoFile();
    // Reads the file's running time and stores it, unrounded, as the cue's duration. Each call reads on its
    // own; only the latest call's result is stored, the spinner stays while any read runs, and closing the
    // form stops none of them.
    void detectLocalDuration(const QString &path);

    // The last component of a path as a file name row shows it: a path without a slash is itself, a path
    // ending in a slash gives its last folder.
    static QString lastPathComponent(const QString &path);

    bool showsLocalOutputLayout() const;
    InstartServerMedia *serverMedia() const { return m_serverMedia; }
    TestPlaybackControls *testPlayback() const { return m_testPlayback; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *buildCasparPage();
    QWidget *buildLocalPage();
    void refreshCasparPage(const Cue &cue);
    void refreshLocalPage(const Cue &cue);

    QWidget *m_casparPage = nullptr;
    DevicePicker *m_casparDevice = nullptr;
    IntegerField *m_channel = nullptr;
    IntegerField *m_layer = nullptr;
    InstartServerMedia *m_serverMedia = nullptr;
    QWidget *m_preview = nullptr;
    QLabel *m_previewLine = nullptr;
    TestPlaybackControls *m_testPlayback = nullptr;

    QWidget *m_localPage = nullptr;
    DevicePicker *m_localDevice = nullptr;
    QLineEdit *m_pathField = nullptr;
    QWidget *m_fileNameRow = nullptr;
    ElidedLabel *m_fileName = nullptr;
    ActivitySpinner *m_fileSpinner = nullptr;
    ToggleSwitch *m_loop = nullptr;
    QButtonGroup *m_endAction = nullptr;
    QPushButton *m_freeze = nullptr;
    QPushButton *m_stop = nullptr;

    // Shared with the reads' completions, which may outlive the form: the number of the latest read, and how
    // many are still running.
    std::shared_ptr<quint64> m_latestDetection = std::make_shared<quint64>(0);
    std::shared_ptr<int> m_detectionsRunning = std::make_shared<int>(0);
};
