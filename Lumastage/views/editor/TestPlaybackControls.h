// Tries a video cue's clip on its playout server from the editor: play, pause, resume, restart, stop and a
// position slider that pauses the clip and seeks the server's layer. Independent of the running show.
#pragma once

#include "devices/CasparCGClient.h"
#include "model/Cue.h"

#include <QWidget>
#include <functional>

class CueDetailView;
class QLabel;
class QPushButton;
class QSlider;

// The state lives in the form (playing, paused, position, scrubbing) and changes only for a command the hub
// reports sent: without a link the controls stay as they were and the hub logs what it did not send. The
// editor never learns the server's real position or the clip's end.
class TestPlaybackControls : public QWidget {
    Q_OBJECT
public:
    explicit TestPlaybackControls(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue);

    // Play, or "Hervat" while paused.
    void previewPlay();
    void previewPause();
    void previewRestart();
    void previewStop();
    // The slider's drag begins (true) or ends (false).
    void onScrubEditingChanged(bool editing);
    // The operator moved the slider to position (seconds).
    void onSeekPositionChange(double position);
    // "Hervat afspelen": seeks to the slider's position, then resumes a moment later.
    void resumeAfterScrub();

    // The server's frame at a position, counted at 25 frames per second and truncated toward zero.
    static qint64 frameNumber(double seconds);
    // The slider moves in steps of this many seconds.
    static constexpr double scrubStepSeconds = 0.5;
    // The RESUME of "Hervat afspelen" follows its seek after this long (scaled by the timer scale).
    static constexpr int resumeDelayMs = 150;

private:
    // A report that applies change to the form's state once the hub has sent the command.
    template <class Change> CasparCGClient::SentReport whenSent(Change change) const;

    CueDetailView *m_form;
    QPushButton *m_play = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_restart = nullptr;
    QPushButton *m_stop = nullptr;
    QWidget *m_badge = nullptr;
    QWidget *m_badgeDot = nullptr;
    QLabel *m_badgeText = nullptr;
    QWidget *m_scrubber = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_resumeAfterScrub = nullptr;
};
