// One line under a cue row for one media item: its names, channel-layer and, on the running cue, play/stop.
#pragma once

#include "model/MediaItem.h"

#include <QWidget>
#include <functional>

class QLabel;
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    MediaItem m_item;
    bool m_isParentActive = false;
    bool m_isPlaying = false;
    QLabel *m_name = nullptr;
    QLabel *m_media = nullptr;
    QLabel *m_channelLayer = nullptr;
    QToolButton *m_button = nullptr;
};
