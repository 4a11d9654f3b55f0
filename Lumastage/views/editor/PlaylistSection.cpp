/*
 * Shows the clips of a playlist cue as a keyed list of cards between a header and a total line.
 * refresh switches the empty hint against the cards and the total, and disables the fetch-all
 * button while a run is going, swapping its icon for a spinner. It then syncs one card per clip
 * id, handing each card its current position. Clips come from the add button or from dropped video
 * files; both build the clip from the cue's device, channel and layer, and a drop then recomputes
 * the total.
 */
#include "PlaylistSection.h"

#include "ClipDuration.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "PlaylistClipCard.h"
#include "PlaylistDurationFetch.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolLabel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>

namespace {

// The header's buttons: the colour's text and icon on the colour at 15 %, padded 10 by 5, radius 6.
QPushButton *chip(const QString &text, const QString &symbol, const QColor &colour)
{
    QColor fill = colour;
    fill.setAlphaF(0.15);
    return EditorButtons::styledButton(
        text, symbol, colour, fill, 6, 10, 5,
        appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::rounded));
}

// This must match the 10 px horizontal padding that chip passes, so the spinner lands where the
// button's icon starts.
constexpr int chipHorizontalPadding = 10;

// setVisible is called only when the state must change; isHidden() equal to shown means the widget
// is currently in the wrong state.
void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

} // namespace

PlaylistSection::PlaylistSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    setAcceptDrops(true);
    const QColor indigo = namedColor(NamedColor::indigo);
    const QColor cyan = namedColor(NamedColor::cyan);

    QWidget *header =
        EditorStyle::sectionHeader(QStringLiteral("Playlist Clips"), QStringLiteral("film.stack"));
    // The buttons are appended to the header's own horizontal layout, after whatever sectionHeader
    // already placed there.
    auto *headerLayout = static_cast<QHBoxLayout *>(header->layout());
    m_fetchAll = chip(QStringLiteral("Alle duren ophalen"), QStringLiteral("arrow.down.circle"), cyan);
    m_fetchAll->setObjectName(QStringLiteral("fetchAllDurations"));
    // The arrow icon is kept so refresh can put it back after a run has replaced it with a blank
    // one.
    m_fetchIcon = m_fetchAll->icon();
    // The spinner is a child of the button and sits in no layout; placeFetchSpinner positions it
    // by hand over the icon's place.
    m_fetchSpinner = new ActivitySpinner(cyan, m_fetchAll);
    m_fetchSpinner->hide();
    // The filter re-places the spinner whenever the button is resized or shown.
    m_fetchAll->installEventFilter(this);
    headerLayout->addWidget(m_fetchAll);
    headerLayout->addSpacing(4);
    m_add = chip(QStringLiteral("Clip toevoegen"), QStringLiteral("plus.circle.fill"), indigo);
    m_add->setObjectName(QStringLiteral("addClip"));
    headerLayout->addWidget(m_add);
    rows()->addWidget(header);

    m_emptyHint = new QWidget;
    m_emptyHint->setObjectName(QStringLiteral("playlistEmptyHint"));
    auto *hintLayout = new QHBoxLayout(m_emptyHint);
    hintLayout->setSpacing(8);
    hintLayout->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::captionSize, EditorStyle::white(0.3)));
    QLabel *hintText =
        plainLabel(QStringLiteral("Nog geen clips. Voeg video's toe die automatisch achter elkaar afspelen."),
                   appFont(EditorStyle::captionSize), EditorStyle::white(0.3));
    hintText->setWordWrap(true);
    hintLayout->addWidget(hintText, 1);
    EditorStyle::styleFramedBlock(m_emptyHint, Qt::white, 0.02, 0.06);
    rows()->addWidget(m_emptyHint);

    m_cards = new KeyedRowList(10);
    rows()->addWidget(m_cards);

    m_total = new QWidget;
    m_total->setObjectName(QStringLiteral("playlistTotalLine"));
    auto *totalLayout = new QHBoxLayout(m_total);
    totalLayout->setSpacing(8);
    totalLayout->addWidget(new SymbolLabel(QStringLiteral("clock"), EditorStyle::captionSize, indigo));
    m_totalText = plainLabel(
        QString(), appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::monospaced), indigo);
    totalLayout->addWidget(m_totalText);
    m_countText = plainLabel(QString(), appFont(EditorStyle::captionSize), EditorStyle::white(0.4));
    totalLayout->addWidget(m_countText);
    totalLayout->addStretch(1);
    EditorStyle::styleFramedBlock(m_total, indigo, 0.08, 0.0, 6);
    totalLayout->setContentsMargins(8, 8, 8, 8);
    rows()->addWidget(m_total);

    // Besides the button being disabled, run itself returns at once while a run is still going.
    connect(m_fetchAll, &QPushButton::clicked, this, [this]() { PlaylistDurationFetch::run(this->form()); });
    connect(m_add, &QPushButton::clicked, this, &PlaylistSection::addClip);
}

bool PlaylistSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::playlist;
}

void PlaylistSection::refresh(const Cue &cue)
{
    const bool empty = cue.mediaItems.isEmpty();
    const bool fetching = form()->state().isFetchingAllPlaylistDurations;
    setShown(m_fetchAll, !empty);
    // The icon and spinner are touched only when the enabled state disagrees with fetching, which
    // happens just as a run starts or ends.
    if (m_fetchAll->isEnabled() == fetching) {
        m_fetchAll->setEnabled(!fetching);
        // While a run goes the spinner takes the arrow's place; the blank icon keeps the text where it was.
        if (fetching) {
            QPixmap blank(m_fetchAll->iconSize() * 2);
            blank.fill(Qt::transparent);
            m_fetchAll->setIcon(QIcon(blank));
        } else {
            m_fetchAll->setIcon(m_fetchIcon);
        }
        m_fetchSpinner->setVisible(fetching);
        placeFetchSpinner();
    }
    setShown(m_emptyHint, empty);
    setShown(m_cards, !empty);
    setShown(m_total, !empty);

    CueDetailView *view = form();
    // One card is kept per clip id. The factory makes a card for a new id, and every card is
    // refreshed with its clip's current position in the cue.
    m_cards->syncWith(
        cue.mediaItems, [view](const QUuid &id) { return new PlaylistClipCard(view, id); },
        [&cue](QWidget *clipCard, const MediaItem &, qsizetype position) {
            static_cast<PlaylistClipCard *>(clipCard)->refresh(cue, position);
        });

    const QString total = QStringLiteral("Totale duur: ") + ClipDuration::totalText(cue.mediaItems);
    if (m_totalText->text() != total)
        m_totalText->setText(total);
    // qsizetype is cast to long long to match %lld, so three clips read "(3 clips)".
    const QString count = QStringLiteral("(") +
                          QString::asprintf("%lld", static_cast<long long>(cue.mediaItems.size())) +
                          QStringLiteral(" clips)");
    if (m_countText->text() != count)
        m_countText->setText(count);
}

MediaItem PlaylistSection::newClip(const Cue &cue)
{
    MediaItem clip;
    // The clip is named after the new count, so a cue with two clips gets "Clip 3".
    clip.name = QStringLiteral("Clip ") + QString::number(cue.mediaItems.size() + 1);
    clip.targetDeviceID = cue.targetDeviceID;
    clip.channel = cue.channel;
    clip.layer = cue.layer;
    return clip;
}

void PlaylistSection::addClip()
{
    // Appending inside update writes the cue once; the total is not recomputed here.
    form()->cue().update([](Cue &cue) { cue.mediaItems.append(newClip(cue)); });
}

bool PlaylistSection::handlePlaylistDrop(const QList<QUrl> &urls)
{
    // Only the URLs that acceptedVideoFiles passes are used; if none pass, the drop is refused and
    // nothing is written.
    const QList<QUrl> accepted = CueDetailView::acceptedVideoFiles(urls);
    if (accepted.isEmpty())
        return false;
    const CueBinding &binding = form()->cue();
    for (const QUrl &url : accepted) {
        const QString path = url.toLocalFile();
        // "intro.final.mov" is the clip "intro.final" playing "INTRO.FINAL".
        const QString baseName = QFileInfo(path).completeBaseName();
        // The local path is stored only when the form's output device is local; otherwise the clip
        // carries just the uppercase media name.
        const bool local = form()->isLocalOutputDevice();
        // Each file is a separate update, so newClip counts the clips appended before it; the
        // total is recomputed once after the loop.
        binding.update([&](Cue &cue) {
            MediaItem clip = newClip(cue);
            clip.name = baseName;
            clip.mediaName = baseName.toUpper();
            if (local)
                clip.localMediaPath = path;
            cue.mediaItems.append(clip);
        });
    }
    binding.update([](Cue &cue) { cue.updatePlaylistDuration(); });
    return true;
}

PlaylistClipCard *PlaylistSection::card(const QUuid &clipID) const
{
    return static_cast<PlaylistClipCard *>(m_cards->row(clipID));
}

QList<QUuid> PlaylistSection::cardIDs() const
{
    return m_cards->ids();
}

void PlaylistSection::dragEnterEvent(QDragEnterEvent *event)
{
    // No highlight while a drag hovers: the block only takes the files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PlaylistSection::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// A drop without URLs is left unhandled; one with URLs but no accepted video is ignored, so the
// drag is refused.
void PlaylistSection::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    if (handlePlaylistDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool PlaylistSection::eventFilter(QObject *watched, QEvent *event)
{
    // A resize or a show can change the button's height, which sets the spinner's vertical centre.
    if (watched == m_fetchAll && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFetchSpinner();
    return EditorSection::eventFilter(watched, event);
}

void PlaylistSection::placeFetchSpinner()
{
    // The spinner is centred vertically and inset by the padding: a 40 px button with a 16 px
    // spinner places it 12 px down and 10 px in.
    const int side = m_fetchSpinner->height();
    m_fetchSpinner->move(chipHorizontalPadding, (m_fetchAll->height() - side) / 2);
}
