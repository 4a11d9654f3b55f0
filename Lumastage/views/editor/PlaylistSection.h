// A playlist's clips: added, ordered, measured and summed into the cue's duration. Video files dropped on the
// block become clips.
#pragma once

#include "EditorSection.h"

#include <QIcon>
#include <QList>
#include <QUrl>
#include <QUuid>

class KeyedRowList;
class PlaylistClipCard;
class QLabel;
class QPushButton;
class ActivitySpinner;

class PlaylistSection : public EditorSection {
    Q_OBJECT
public:
    explicit PlaylistSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;

    // "Clip toevoegen": a clip named after its place, on the cue's device, channel and layer.
    void addClip();
    // The drop on the block: one clip per local video file, in the order given, each its own write, then
    // the total once. False when no file was accepted (nothing changes then).
    bool handlePlaylistDrop(const QList<QUrl> &urls);
    // A new clip as the cue would give it now: its device, channel and layer copied, duration 0.
    static MediaItem newClip(const Cue &cue);

    QPushButton *fetchAllButton() const { return m_fetchAll; }
    QPushButton *addButton() const { return m_add; }
    QWidget *emptyHint() const { return m_emptyHint; }
    QWidget *totalLine() const { return m_total; }
    QLabel *totalText() const { return m_totalText; }
    QLabel *countText() const { return m_countText; }
    // The card of the clip with the id, or null.
    PlaylistClipCard *card(const QUuid &clipID) const;
    QList<QUuid> cardIDs() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Keeps the spinner of "Alle duren ophalen" on the button's icon place.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void placeFetchSpinner();

    QPushButton *m_fetchAll = nullptr;
    ActivitySpinner *m_fetchSpinner = nullptr;
    QIcon m_fetchIcon;
    QPushButton *m_add = nullptr;
    QWidget *m_emptyHint = nullptr;
    KeyedRowList *m_cards = nullptr;
    QWidget *m_total = nullptr;
    QLabel *m_totalText = nullptr;
    QLabel *m_countText = nullptr;
};
