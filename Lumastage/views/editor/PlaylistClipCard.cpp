/*
 * Stacks a clip row over its media field inside one indigo frame. Both are built from the same
 * clip id and refreshed together with the clip's current index, so the card keeps no clip data of
 * its own.
 */
#include "PlaylistClipCard.h"

#include "ClipMediaField.h"
#include "EditorControls.h"
#include "PlaylistClipRow.h"
#include "views/style/NamedColor.h"

#include <QVBoxLayout>

PlaylistClipCard::PlaylistClipCard(CueDetailView *form, const QUuid &clipID, QWidget *parent)
    : QWidget(parent), m_row(new PlaylistClipRow(form, clipID)), m_media(new ClipMediaField(form, clipID))
{
    setObjectName(QStringLiteral("playlistClipCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(m_row);
    layout->addWidget(m_media);
    EditorStyle::styleFramedBlock(this, namedColor(NamedColor::indigo), 0.05, 0.15);
    layout->setContentsMargins(10, 10, 10, 10);
}

void PlaylistClipCard::refresh(const Cue &cue, qsizetype index)
{
    m_row->refresh(cue, index);
    m_media->refresh(cue, index);
}
