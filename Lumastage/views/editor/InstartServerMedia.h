// The three media lines of a video cue on a playout server: the clip's name with its check on the server,
// the linked source file that media sync copies to the server, and the pick from the server's media list.
#pragma once

#include "model/Cue.h"

#include <QString>
#include <QWidget>
#include <functional>

class ActivitySpinner;
class CueDetailView;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerListPicker;
class SymbolLabel;

class InstartServerMedia : public QWidget {
    Q_OBJECT
public:
    // detectDuration reads a local file's duration into the cue (the section's one reader of local files).
    InstartServerMedia(CueDetailView *form, std::function<void(const QString &path)> detectDuration,
                       QWidget *parent = nullptr);

    void refresh(const Cue &cue);

    // "Check": asks the cue's device whether it has the clip; a found clip fills in the cue's duration.
    void checkMediaOnServer();
    // "OK": the clip picked from the server's list becomes the cue's clip.
    void applySelectedServerMedia();
    // "Load Media": the device's media and template lists, fetched anew.
    void loadServerLists();
    // "Kies..." of "Bronbestand": links the clip's source file, names the clip when it has no name yet, reads
    // the duration and, for a device with a share, copies the file to the server.
    void chooseSyncSourceFile();
    void clearSyncSourceFile();

private:
    CueDetailView *m_form;
    std::function<void(const QString &)> m_detectDuration;

    QLineEdit *m_nameField = nullptr;
    SymbolLabel *m_validationIcon = nullptr;
    ActivitySpinner *m_checkingSpinner = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_browse = nullptr;

    QLabel *m_notLinked = nullptr;
    QWidget *m_linked = nullptr;
    ElidedLabel *m_sourceName = nullptr;

    ServerListPicker *m_serverList = nullptr;
    // "OK" in green while a name is picked, in gray (and disabled) while none is.
    QPushButton *m_apply = nullptr;
    QPushButton *m_applyDisabled = nullptr;
    ActivitySpinner *m_durationSpinner = nullptr;
    QPushButton *m_loadMedia = nullptr;
    ActivitySpinner *m_loadingSpinner = nullptr;
};
