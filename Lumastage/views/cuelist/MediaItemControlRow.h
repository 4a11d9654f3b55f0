// One line under a cue row for one media item: its names, channel-layer and, on the running cue, play/stop.
// The running cue's lines are these widgets, for their buttons; every other open line is painted by the row
// delegate with paintLine.
#pragma once

#include "model/MediaItem.h"

#include <QWidget>
#include <functional>

class QToolButton;

class MediaItemControlRow : public QWidget {
    Q_OBJECT
public:
    explicit MediaItemControlRow(QWidget *parent = nullptr);

    // Play answers whether the command went out; the line only turns to playing when it did.
    std::function<bool()> onPlay;
    std::function<void()> onStop;

    void setItem(const MediaItem &item);
    const MediaItem &item() const { return m_item; }
    void setParentActive(bool active);
    bool isParentActive() const { return m_isParentActive; }
    bool isPlaying() const { return m_isPlaying; }

    void pressPlay();
    void pressStop();
    QToolButton *playStopButton() const { return m_button; }

    // The line's look, drawn into rect; the button's place (when the parent is active) stays free.
    static void paintLine(QPainter &painter, const QRect &rect, const MediaItem &item, bool parentActive,
                          bool playing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    MediaItem m_item;
    bool m_isParentActive = false;
    bool m_isPlaying = false;
    QToolButton *m_button = nullptr;
};
