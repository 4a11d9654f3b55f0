// One clip of a playlist in its frame: the clip row above the clip's media field.
#pragma once

#include "model/Cue.h"

#include <QUuid>
#include <QWidget>

class ClipMediaField;
class CueDetailView;
class PlaylistClipRow;

class PlaylistClipCard : public QWidget {
    Q_OBJECT
public:
    PlaylistClipCard(CueDetailView *form, const QUuid &clipID, QWidget *parent = nullptr);

    // Told the clip's current position on every redraw; the card itself holds the clip's id only.
    void refresh(const Cue &cue, qsizetype index);

    PlaylistClipRow *clipRow() const { return m_row; }
    ClipMediaField *mediaField() const { return m_media; }

private:
    PlaylistClipRow *m_row;
    ClipMediaField *m_media;
};
