// The second line of a playlist clip's card: what the clip plays. For a clip on a local video output its
// file, with "Kies..."; for any other clip the server's media name, with the server's list and the media
// browser. Every edit reaches the clip by its id.
#pragma once

#include "model/Cue.h"

#include <QUuid>
#include <QWidget>

class CueDetailView;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerListPicker;

class ClipMediaField : public QWidget {
    Q_OBJECT
public:
    ClipMediaField(CueDetailView *form, const QUuid &clipID, QWidget *parent = nullptr);

    const QUuid &clipID() const { return m_clipID; }
    void refresh(const Cue &cue, qsizetype index);
    // Whether the field shows its local-file form (the clip's device is a local output).
    bool showsLocalForm() const { return !m_local->isHidden(); }

    // "Kies...": asks for a video file and applies it.
    void chooseFile();
    // Gives the clip the file: its path, its upper-cased base name as media name and, while the clip still
    // has a "Clip " name or none, the base name as its name (three writes); then measures the file.
    static void applyChosenFile(CueDetailView *form, const QUuid &clipID, const QString &path);

    QLineEdit *mediaNameField() const { return m_mediaName; }
    ServerListPicker *mediaPicker() const { return m_mediaPicker; }
    QPushButton *browseButton() const { return m_browse; }
    QLineEdit *pathField() const { return m_path; }
    QPushButton *chooseButton() const { return m_choose; }

private:
    CueDetailView *m_form;
    QUuid m_clipID;
    QWidget *m_server = nullptr;
    QLineEdit *m_mediaName = nullptr;
    ServerListPicker *m_mediaPicker = nullptr;
    QPushButton *m_browse = nullptr;
    QWidget *m_local = nullptr;
    QLineEdit *m_path = nullptr;
    QPushButton *m_choose = nullptr;
};
