/*
 * A dialog that shows one device's media list from the hub as a searchable grid of clip cells and
 * hands the picked clip name to a callback. Filtering produces m_shown, which feeds a string list
 * model. MediaCellDelegate paints each cell from the hub's thumbnails; for a cell still without
 * one it calls requestFromCell, which batches the requests and sends them after the paint.
 * m_askedInView keeps a name from being asked twice until a scroll, resize, refilter or refresh
 * clears it. Hub signals drive refiltering, the empty and failure states and the repaints. The
 * first show fetches a missing list and asks for thumbnails; a click only selects, while a double
 * click or Selecteer passes the name on and accepts.
 */
#include "MediaBrowserView.h"

#include "PaintedButton.h"
#include "PanelText.h"
#include "RoundedPanel.h"
#include "devices/CasparCGClient.h"
#include "model/OutsideText.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/ElidedLabel.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainText.h"
#include "views/style/SymbolIcons.h"

#include <QCache>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Cell widths range from 140 to 180 points. Each grid slot adds 12 points of spacing around its
// cell, half on each side.
constexpr int minimumCellWidth = 140;
constexpr int maximumCellWidth = 180;
constexpr int cellSpacing = 12;
constexpr int gridInset = 16;
// Inner margin 6, thumbnail 90, label 4 + 30, inner margin 6.
constexpr int cellHeight = 136;
// Delay between a refresh's list fetch and its thumbnail batch, passed through scaledMs before
// use.
constexpr int refreshThumbnailDelayMs = 1500;
// Byte budget of the fitted-thumbnail cache: 16 MiB, with each entry costing width × height × 4
// bytes.
constexpr qsizetype fittedCacheBytes = 16 * 1024 * 1024;

// What is searched for: blanks at the ends of the typed text are a slip of the keyboard, not part of a
// name.
QString searchTerm(const QString &searchText)
{
    return searchText.trimmed();
}

// Why the device's list could not be fetched, in the log's words; the reason comes from outside, so only a
// short excerpt of it.
QString listFailureText(const QString &reason)
{
    return QStringLiteral("Failed to fetch media list: ") + outsideExcerpt(reason);
}

RoundedPanel *bar(QWidget *parent)
{
    auto *panel = new RoundedPanel(parent);
    panel->setLook(namedColor(NamedColor::black, 0.3), Qt::transparent, 0, 0);
    return panel;
}

// The grid keeps 16 points clear on every side: the slots' own half spacing and a margin around the viewport.
class MediaGrid : public QListView {
public:
    explicit MediaGrid(QWidget *parent) : QListView(parent)
    {
        // 16 - 12/2 = 10 points of viewport margin, plus the 6-point half spacing inside each
        // slot, make up the 16.
        const int margin = gridInset - cellSpacing / 2;
        setViewportMargins(margin, margin, margin, margin);
    }
};

} // namespace

// Paints one clip cell: the thumbnail or the kind's symbol with a small spinner, the label under it, and the
// selection frame. A cell without a thumbnail asks the sheet to fetch it: only painted cells ever ask.
class MediaCellDelegate : public QStyledItemDelegate {
public:
    explicit MediaCellDelegate(MediaBrowserView *sheet) : QStyledItemDelegate(sheet), m_sheet(sheet) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Every item reports exactly one grid slot, so the uniform-size grid lays cells out by
        // gridSize alone.
        return m_sheet->m_grid->gridSize();
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString name = index.data(Qt::DisplayRole).toString();
        // The selection is the sheet's own m_selectedMedia rather than the view's, whose selection
        // mode is off.
        const bool selected = m_sheet->m_selectedMedia == name;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The slot, shrunk by half the spacing on each side, is the visible cell. inner lies 6
        // further in, and the thumbnail area is its top 90 points, which leaves 4 + 30 for the
        // label as in cellHeight.
        const QRectF cell =
            QRectF(option.rect)
                .adjusted(cellSpacing / 2.0, cellSpacing / 2.0, -cellSpacing / 2.0, -cellSpacing / 2.0);
        const QRectF inner = cell.adjusted(6, 6, -6, -6);
        const QRectF thumbArea(inner.left(), inner.top(), inner.width(), 90);
        p->drawPixmap(cell.topLeft(),
                      cellFrame(cell.size().toSize(), selected, p->device()->devicePixelRatioF()));
        const MediaBrowserView::ThumbnailState state = m_sheet->thumbnailState(name);
        if (state == MediaBrowserView::ThumbnailState::shown) {
            // thumbnailState returns shown only when a device is set and the hub holds a non-null
            // image, so both optionals hold values here.
            const QImage image = *m_sheet->m_hub->thumbnail(name, *m_sheet->m_deviceID);
            const QRectF box = thumbArea.adjusted(2, 2, -2, -2);
            const QPixmap picture = fitted(image, box.size().toSize(), p->device()->devicePixelRatioF());
            const QSizeF size = picture.deviceIndependentSize();
            // The fitted picture keeps its aspect ratio, so it is centred in the box on both axes.
            p->drawPixmap(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2),
                          picture);
        } else {
            const bool spinner = m_sheet->m_deviceID.has_value();
            // With a mark below, the icon rises so that icon, 6-point gap and 10-point mark (28 +
            // 6 + 10 = 44) are centred together: the icon spans centre − 22 to centre + 6, the
            // mark centre + 12 to centre + 22.
            const double iconTop = thumbArea.center().y() - (spinner ? 14 + 8 : 14);
            SymbolIcons::paint(*p, MediaBrowserView::mediaTypeIcon(name),
                               QRectF(thumbArea.center().x() - 14, iconTop, 28, 28),
                               namedColor(NamedColor::white, 0.15));
            const QRectF mark(thumbArea.center().x() - 5, iconTop + 28 + 6, 10, 10);
            if (spinner && state == MediaBrowserView::ThumbnailState::fetching) {
                // A small open ring marks a thumbnail on its way.
                p->setBrush(Qt::NoBrush);
                p->setPen(QPen(namedColor(NamedColor::white, 0.35), 1.5, Qt::SolidLine, Qt::RoundCap));
                // Qt measures arc angles in sixteenths of a degree from three o'clock,
                // counter-clockwise. The arc starts at twelve o'clock and sweeps 270 degrees,
                // leaving a quarter open.
                p->drawArc(mark, 90 * 16, 270 * 16);
                // Requesting from paint means only cells actually drawn ask. requestFromCell
                // ignores a name already asked since the last reset, so repaints do not repeat the
                // request.
                m_sheet->requestFromCell(name);
            } else if (spinner) {
                SymbolIcons::paint(*p, QStringLiteral("exclamationmark.triangle.fill"), mark,
                                   namedColor(NamedColor::white, 0.35));
            }
        }

        const QRectF labelBox(inner.left() + 4, thumbArea.bottom() + 4, inner.width() - 8, 30);
        p->setFont(appFont(10, QFont::Medium, FontDesign::monospaced));
        p->setPen(selected ? QColor(Qt::white) : namedColor(NamedColor::white, 0.7));
        const QFontMetricsF metrics(p->font());
        // At most two lines; the second is cut with an ellipsis.
        QString label = MediaBrowserView::cellLabel(name);
        QTextOption text(Qt::AlignHCenter | Qt::AlignTop);
        text.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The label's height with wrapping anywhere decides. Anything taller than the 30-point
        // box, with one point of slack, gets cut to about two lines of width, less one average
        // character for the ellipsis. Example: a 140-point cell gives a 120-point box and a cut at
        // 240 minus the average width.
        if (metrics.boundingRect(labelBox, int(Qt::AlignHCenter | Qt::TextWrapAnywhere), label).height() >
            labelBox.height() + 1)
            label =
                metrics.elidedText(label, Qt::ElideRight, labelBox.width() * 2 - metrics.averageCharWidth());
        p->drawText(labelBox, label, text);
        p->restore();
    }

private:
    // The frame of a cell (fill, border, the thumbnail area) drawn once per size and state: an antialiased
    // shape as tall as a cell is filled by the raster engine in pieces on its worker threads, which on every
    // repaint of every cell costs more than all the rest of the cell.
    static QPixmap cellFrame(const QSize &size, bool selected, qreal ratio)
    {
        // Shared by all delegates for the life of the process and keyed by size, selection and
        // pixel ratio, with one pixmap per distinct key.
        static QHash<QString, QPixmap> cache;
        const QString key =
            QStringLiteral("%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(selected).arg(ratio);
        if (const auto it = cache.constFind(key); it != cache.cend())
            return *it;
        // Allocated in device pixels and marked with the ratio, so painting works in points and
        // the result stays sharp on high-density screens.
        QPixmap frame(size * ratio);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF cell(QPointF(0, 0), QSizeF(size));
        if (selected) {
            p.setBrush(namedColor(NamedColor::blue, 0.25));
            p.setPen(QPen(namedColor(NamedColor::blue), 2));
            // The 2-point selected border is inset 1 so its stroke stays inside the pixmap; the
            // 1-point border is inset 0.5 to land on whole pixels.
            p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 10, 10);
        } else {
            p.setBrush(namedColor(NamedColor::white, 0.03));
            p.setPen(QPen(namedColor(NamedColor::white, 0.06), 1));
            p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(namedColor(NamedColor::white, 0.04));
        // The thumbnail plate sits where paint puts thumbArea: 6 in from the cell's edges and 90
        // tall.
        p.drawRoundedRect(QRectF(6, 6, size.width() - 12, 90), 6, 6);
        p.end();
        cache.insert(key, frame);
        return frame;
    }

    // A thumbnail scaled to fit the box with rounded corners, made once per picture and box, so that a paint
    // only draws it.
    QPixmap fitted(const QImage &image, const QSize &box, qreal ratio) const
    {
        // cacheKey differs for each different image, so a new thumbnail from the hub never reuses
        // an old fitted pixmap.
        const QString key =
            QStringLiteral("%1|%2x%3|%4").arg(image.cacheKey()).arg(box.width()).arg(box.height()).arg(ratio);
        if (const QPixmap *made = m_fitted.object(key))
            return *made;
        // The target size is worked out in device pixels. Example: a 1920×1080 image in a 124×86
        // box at ratio 2 becomes 248×139.
        const QSize size = image.size().scaled(box * ratio, Qt::KeepAspectRatio);
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath corners;
        // Corner radius of 4 points, given in device pixels because the ratio is not set until
        // after painting.
        corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4 * ratio, 4 * ratio);
        p.setClipPath(corners);
        p.drawImage(QRect(QPoint(0, 0), size),
                    image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.end();
        // Setting the ratio only now makes the pixmap draw at its size in points.
        picture.setDevicePixelRatio(ratio);
        // QCache takes ownership of the copy. Its cost is the pixmap's bytes at four per pixel,
        // and never less than 1.
        m_fitted.insert(key, new QPixmap(picture),
                        qMax<qsizetype>(1, qsizetype(size.width()) * size.height() * 4));
        return picture;
    }

    MediaBrowserView *m_sheet = nullptr;
    // Bounded in bytes (the oldest go first): a few screens of cells.
    mutable QCache<QString, QPixmap> m_fitted{fittedCacheBytes};
};

MediaBrowserView::MediaBrowserView(CasparCGClient *hub, const std::optional<QUuid> &deviceID,
                                   OnSelect onSelect, QWidget *parent)
    : QDialog(parent), m_hub(hub), m_deviceID(deviceID), m_onSelect(std::move(onSelect))
{
    setWindowTitle(QStringLiteral("Media Browser"));
    setFixedSize(700, 520);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = bar(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(
        symbolLabel(QStringLiteral("photo.on.rectangle.angled"), 16, namedColor(NamedColor::blue), header));
    headerRow->addWidget(
        plainLabel(QStringLiteral("Media Browser"), appFont(13, QFont::DemiBold), Qt::white, header));
    headerRow->addStretch(1);
    auto *searchBox = new RoundedPanel(header);
    searchBox->setLook(namedColor(NamedColor::white, 0.08), namedColor(NamedColor::white, 0.12), 8);
    searchBox->setFixedWidth(220);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 6, 10, 6);
    searchRow->setSpacing(6);
    searchRow->addWidget(
        symbolLabel(QStringLiteral("magnifyingglass"), 12, namedColor(NamedColor::white, 0.4), searchBox));
    m_search = new QLineEdit(searchBox);
    makeBareField(m_search, appFont(12), Qt::white);
    m_search->setPlaceholderText(QStringLiteral("Zoeken..."));
    // textEdited fires only for the user's typing, not for setText, so setSearchText's own update
    // of the field does not come back here.
    connect(m_search, &QLineEdit::textEdited, this, &MediaBrowserView::setSearchText);
    searchRow->addWidget(m_search, 1);
    PaintedButton::Look clearLook;
    clearLook.symbol = QStringLiteral("xmark.circle.fill");
    clearLook.symbolSize = 12;
    clearLook.ink = namedColor(NamedColor::white, 0.4);
    clearLook.fixedSize = QSize(14, 14);
    m_clearSearch = new PaintedButton(clearLook, searchBox);
    // Hidden until there is search text; setSearchText shows it.
    m_clearSearch->setVisible(false);
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    searchRow->addWidget(m_clearSearch);
    headerRow->addWidget(searchBox);
    PaintedButton::Look refreshLook;
    refreshLook.symbol = QStringLiteral("arrow.clockwise");
    refreshLook.symbolSize = 14;
    refreshLook.ink = namedColor(NamedColor::blue);
    refreshLook.fixedSize = QSize(20, 20);
    m_refresh = new PaintedButton(refreshLook, header);
    m_refresh->setToolTip(QStringLiteral("Ververs media lijst en thumbnails"));
    connect(m_refresh, &QAbstractButton::clicked, this, &MediaBrowserView::refreshMedia);
    headerRow->addWidget(m_refresh);
    m_count = plainLabel(QString(), appFont(11, QFont::Normal, FontDesign::monospaced),
                         namedColor(NamedColor::white, 0.4), header);
    headerRow->addWidget(m_count);
    column->addWidget(header);
    column->addWidget(horizontalDivider(this));

    auto *failureBand = new RoundedPanel(this);
    failureBand->setLook(namedColor(NamedColor::orange, 0.1), Qt::transparent, 0, 0);
    auto *failureRow = new QHBoxLayout(failureBand);
    failureRow->setContentsMargins(20, 8, 20, 8);
    failureRow->setSpacing(8);
    failureRow->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                      namedColor(NamedColor::orange), failureBand));
    m_failureText = new ElidedLabel(Qt::ElideRight, failureBand);
    m_failureText->setFont(appFont(11));
    setTextColor(m_failureText, namedColor(NamedColor::orange));
    failureRow->addWidget(m_failureText, 1);
    // Hidden until updateEmptyState finds a failed refresh while an older list is still held.
    failureBand->setVisible(false);
    m_failureBand = failureBand;
    column->addWidget(failureBand);

    m_content = new QStackedWidget(this);
    m_emptyState = new QWidget(m_content);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(16);
    empty->addStretch(1);
    m_emptySpinner = new QProgressBar(m_emptyState);
    // A 0..0 range makes the bar indeterminate, a busy indicator while the list loads.
    m_emptySpinner->setRange(0, 0);
    m_emptySpinner->setTextVisible(false);
    m_emptySpinner->setFixedSize(120, 6);
    empty->addWidget(m_emptySpinner, 0, Qt::AlignHCenter);
    m_emptyIcon = new QLabel(m_emptyState);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = plainLabel(QString(), appFont(13), namedColor(NamedColor::white, 0.4), m_emptyState);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    empty->addWidget(m_emptyText);
    m_emptyHint = plainLabel(QStringLiteral("Klik op de ververs knop om media te laden"), appFont(11),
                             namedColor(NamedColor::white, 0.25), m_emptyState);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyHint);
    empty->addStretch(1);
    m_content->addWidget(m_emptyState);

    m_model = new QStringListModel(this);
    m_grid = new MediaGrid(m_content);
    m_grid->setModel(m_model);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setWrapping(true);
    m_grid->setUniformItemSizes(true);
    // The view's own selection is off: the delegate frames m_selectedMedia instead, and a click
    // sets it through selectMedia.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setItemDelegate(new MediaCellDelegate(this));
    QPalette gridPalette = m_grid->palette();
    gridPalette.setColor(QPalette::Base, Qt::transparent);
    m_grid->setPalette(gridPalette);
    m_grid->viewport()->setAutoFillBackground(false);
    // Watched for resizes, which recompute the slot size and let cells that come into view ask for
    // thumbnails.
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid, &QListView::clicked, this,
            [this](const QModelIndex &index) { selectMedia(index.data(Qt::DisplayRole).toString()); });
    connect(m_grid, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { pickMedia(index.data(Qt::DisplayRole).toString()); });
    // Scrolling brings other cells into view, so the asked-for marks are cleared and those cells
    // can request.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &MediaBrowserView::askAgainInView);
    m_content->addWidget(m_grid);
    column->addWidget(m_content, 1);
    column->addWidget(horizontalDivider(this));

    auto *footer = bar(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 12, 20, 12);
    footerRow->setSpacing(12);
    m_selectionSummary = new QWidget(footer);
    auto *summaryRow = new QHBoxLayout(m_selectionSummary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(8);
    m_preview = new QLabel(m_selectionSummary);
    m_preview->setFixedSize(40, 28);
    m_preview->setAlignment(Qt::AlignCenter);
    summaryRow->addWidget(m_preview);
    auto *summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(2);
    summaryTexts->addWidget(plainLabel(QStringLiteral("Geselecteerd:"), appFont(10),
                                       namedColor(NamedColor::white, 0.5), m_selectionSummary));
    m_selectedName = plainLabel(QString(), appFont(12, QFont::DemiBold, FontDesign::monospaced), Qt::white,
                                m_selectionSummary);
    summaryTexts->addWidget(m_selectedName);
    summaryRow->addLayout(summaryTexts);
    footerRow->addWidget(m_selectionSummary);
    footerRow->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuleer"), footer);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    footerRow->addWidget(m_cancel);
    m_select = new QPushButton(QStringLiteral("Selecteer"), footer);
    m_select->setDefault(true);
    QPalette prominent = m_select->palette();
    prominent.setColor(QPalette::Button, namedColor(NamedColor::blue));
    prominent.setColor(QPalette::ButtonText, Qt::white);
    m_select->setPalette(prominent);
    connect(m_select, &QPushButton::clicked, this, &MediaBrowserView::confirmSelection);
    footerRow->addWidget(m_select);
    column->addWidget(footer);

    connect(m_hub, &CasparCGClient::mediaListsChanged, this, &MediaBrowserView::refilter);
    connect(m_hub, &CasparCGClient::isLoadingMediaChanged, this, &MediaBrowserView::updateEmptyState);
    connect(m_hub, &CasparCGClient::listErrorsChanged, this, &MediaBrowserView::updateEmptyState);
    // A new thumbnail may belong to a painted cell or to the selection preview in the footer, so
    // both are refreshed.
    connect(m_hub, &CasparCGClient::thumbnailsChanged, this, [this] {
        m_grid->viewport()->update();
        updateFooter();
    });
    connect(m_hub, &CasparCGClient::thumbnailNotFetched, this,
            [this](const QUuid &deviceID, const QString &thumbnailKey) {
                // Reports for another device are ignored. The key is stored as the hub sends it,
                // and thumbnailState matches it against the upper-case name.
                if (deviceID != m_deviceID)
                    return;
                m_notFetched.insert(thumbnailKey);
                m_grid->viewport()->update();
            });
    // Fills the grid, footer and slot size at once; fetching the list and the thumbnails waits for
    // the first show.
    refilter();
    updateFooter();
    updateGridSize();
}

MediaBrowserView *MediaBrowserView::open(QWidget *parent, CasparCGClient *hub,
                                         const std::optional<QUuid> &deviceID, OnSelect onSelect)
{
    auto *sheet = new MediaBrowserView(hub, deviceID, std::move(onSelect), parent);
    // Deleted on close, window-modal to its parent and shown without blocking. A plain pointer to
    // it outlives the sheet, which is why LoopingMediaView holds it in a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    return sheet;
}

QStringList MediaBrowserView::filteredMedia(const QStringList &names, const QString &searchText)
{
    // Example: '  ocean ' searches for 'ocean' and keeps 'LOOPS/OCEAN_BG' but not 'SEA'. Blank or
    // empty text keeps every name.
    const QString term = searchTerm(searchText);
    if (term.isEmpty())
        return names;
    QStringList shown;
    shown.reserve(names.size());
    for (const QString &name : names) {
        if (name.contains(term, Qt::CaseInsensitive))
            shown.append(name);
    }
    return shown;
}

QString MediaBrowserView::mediaTypeIcon(const QString &name)
{
    // Checks run in this order on the upper-cased name, and each matches a substring anywhere:
    // 'BG_AUDIO' gets the waveform, not the repeat, and 'LOWER_LOOP' gets the repeat.
    const QString upper = name.toUpper();
    if (upper.contains(QLatin1String("AUDIO")) || upper.endsWith(QLatin1String("WAV")) ||
        upper.endsWith(QLatin1String("MP3")))
        return QStringLiteral("waveform");
    if (upper.contains(QLatin1String("BG")) || upper.contains(QLatin1String("LOOP")))
        return QStringLiteral("repeat");
    if (upper.contains(QLatin1String("LT")) || upper.contains(QLatin1String("LOWER")) ||
        upper.contains(QLatin1String("GFX")))
        return QStringLiteral("text.below.photo");
    return QStringLiteral("film");
}

QString MediaBrowserView::cellLabel(const QString &name)
{
    // Example: 'LOOPS/OCEAN' gives 'OCEAN'. With no slash, lastIndexOf is -1 and the whole name is
    // kept.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList MediaBrowserView::filteredMedia() const
{
    // The hub's list for this sheet's device, narrowed by the current search text.
    return filteredMedia(m_hub->mediaList(m_deviceID), m_searchText);
}

void MediaBrowserView::setSearchText(const QString &text)
{
    // Called from the clear button as well as from typing, so the field is set only when it
    // differs, and then with its signals blocked.
    if (m_search->text() != text) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(text);
    }
    // Unchanged text stops here, so repeating the same text causes no refilter.
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_clearSearch->setVisible(!text.isEmpty());
    refilter();
}

void MediaBrowserView::selectMedia(const QString &name)
{
    // Any name may be selected, even one that the next refilter hides; the frame and the footer
    // follow the selection.
    m_selectedMedia = name;
    m_grid->viewport()->update();
    updateFooter();
}

void MediaBrowserView::confirmSelection()
{
    // Without a selection nothing happens; updateFooter also keeps the button disabled in that
    // case.
    if (!m_selectedMedia)
        return;
    // Copied before the callback, which runs before accept closes the sheet.
    const QString name = *m_selectedMedia;
    if (m_onSelect)
        m_onSelect(name);
    accept();
}

void MediaBrowserView::pickMedia(const QString &name)
{
    // A double click passes its own name directly, whatever is selected.
    if (m_onSelect)
        m_onSelect(name);
    accept();
}

void MediaBrowserView::refreshMedia()
{
    // Without a device there is nothing to refresh.
    if (!m_deviceID)
        return;
    const QUuid device = *m_deviceID;
    m_hub->fetchMediaList(device);
    // Dropping the old thumbnails and clearing the asked-for marks makes painted cells show the
    // spinner and ask again.
    m_hub->dropThumbnails(device);
    askAgainInView();
    // The hub is the timer's context, not the sheet: the batch still comes when the sheet has closed.
    const QPointer<CasparCGClient> hub(m_hub);
    QTimer::singleShot(scaledMs(refreshThumbnailDelayMs), m_hub, [hub, device] {
        if (hub)
            hub->requestThumbnails(device);
    });
}

bool MediaBrowserView::isShowingEmptyState() const
{
    return m_content->currentWidget() == m_emptyState;
}

QString MediaBrowserView::emptyStateText() const
{
    return m_emptyText->text();
}

void MediaBrowserView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads; a later show, for example after hiding, does not fetch again.
    if (m_appeared)
        return;
    m_appeared = true;
    loadMediaOnAppear();
}

bool MediaBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // Only viewport resizes matter; every event still goes on to the base class unchanged.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize) {
        updateGridSize();
        askAgainInView();
    }
    return QDialog::eventFilter(watched, event);
}

void MediaBrowserView::loadMediaOnAppear()
{
    if (!m_deviceID)
        return;
    // An existing list is reused, while the thumbnails are requested on every first show.
    if (m_hub->mediaList(m_deviceID).isEmpty())
        m_hub->fetchMediaList(m_deviceID);
    m_hub->requestThumbnails(*m_deviceID);
}

void MediaBrowserView::refilter()
{
    const QStringList shown = filteredMedia();
    // setStringList resets the model and every cell repaints, so it is skipped when the names are
    // unchanged. The asked-for marks are cleared first so the new cells can request.
    if (shown != m_shown) {
        m_shown = shown;
        askAgainInView();
        m_model->setStringList(shown);
    }
    // The count and the empty state are updated even when the names did not change, because the
    // hub's loading or error state may have.
    m_count->setText(QString::number(shown.size()) + QStringLiteral(" items"));
    updateEmptyState();
}

void MediaBrowserView::updateEmptyState()
{
    // A refresh that failed is said, as the log says it: over the older list, which stays but may no longer
    // be the server's, or in the empty panel when no list came before. Neither is an empty server.
    const std::optional<QString> failure = m_hub->mediaListError(m_deviceID);
    // listHeld concerns the device's whole list, not the filtered one: a search with no results
    // still has a list held.
    const bool listHeld = !m_hub->mediaList(m_deviceID).isEmpty();
    m_failureBand->setVisible(failure && listHeld);
    if (failure && listHeld) {
        m_failureText->setFullText(listFailureText(*failure));
        m_failureText->setToolTip(plainToolTip(m_failureText->fullText()));
    }
    // Any shown name means the grid is shown; the failure band above it has already been set.
    if (!m_shown.isEmpty()) {
        m_content->setCurrentWidget(m_grid);
        return;
    }
    QString icon;
    QString text;
    bool hint = false;
    const bool loading = m_hub->isLoadingMedia();
    const QString term = searchTerm(m_searchText);
    // Checked in this order: loading first, then a missing device, then a failure with no list,
    // then an empty server, then a search with no results. Example: a device with no list and a
    // failed fetch, not loading, shows the failure text and the refresh hint.
    if (loading) {
        text = QStringLiteral("Media laden...");
    } else if (!m_deviceID) {
        icon = QStringLiteral("server.rack");
        text = QStringLiteral("Selecteer eerst een device");
    } else if (failure && !listHeld) {
        icon = QStringLiteral("exclamationmark.triangle.fill");
        text = listFailureText(*failure);
        hint = true;
    } else if (term.isEmpty()) {
        icon = QStringLiteral("photo.on.rectangle.angled");
        text = QStringLiteral("Geen media gevonden");
        hint = true;
    } else {
        icon = QStringLiteral("magnifyingglass");
        text = QStringLiteral("Geen resultaten voor \"") + term + QLatin1Char('"');
    }
    m_emptySpinner->setVisible(loading);
    m_emptyIcon->setVisible(!icon.isEmpty());
    if (!icon.isEmpty())
        m_emptyIcon->setPixmap(symbolPixmap(icon, 48, namedColor(NamedColor::white, 0.15)));
    m_emptyText->setText(text);
    setTextColor(m_emptyText, namedColor(NamedColor::white, loading ? 0.5 : 0.4));
    m_emptyHint->setVisible(hint);
    m_content->setCurrentWidget(m_emptyState);
}

void MediaBrowserView::updateFooter()
{
    // Select is enabled, and the summary shown, exactly when something is selected.
    m_select->setEnabled(m_selectedMedia.has_value());
    m_selectionSummary->setVisible(m_selectedMedia.has_value());
    if (!m_selectedMedia)
        return;
    m_selectedName->setText(*m_selectedMedia);
    std::optional<QImage> image;
    if (m_deviceID)
        image = m_hub->thumbnail(*m_selectedMedia, *m_deviceID);
    // The preview appears only when this device has a non-null thumbnail for the selection.
    m_preview->setVisible(image.has_value() && !image->isNull());
    // isVisibleTo tests the flag just set, relative to the summary, so the pixmap is built even
    // while the sheet itself is hidden.
    if (m_preview->isVisibleTo(m_selectionSummary))
        m_preview->setPixmap(QPixmap::fromImage(image->scaled(
            m_preview->size() * devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void MediaBrowserView::updateGridSize()
{
    // One adaptive column of 140 to 180: as many cells side by side as fit, sharing the width. Each grid slot
    // holds a cell and half the spacing on every side of it.
    const int available = m_grid->viewport()->width();
    // Example: a 600-point viewport gives 600 / 152 = 3 columns and 600 / 3 - 12 = 188, clamped to
    // 180, so slots of 192×148. A 100-point viewport still gets 1 column, and 88 is raised to 140.
    const int columns = std::max(1, available / (minimumCellWidth + cellSpacing));
    const int width = std::clamp(available / columns - cellSpacing, minimumCellWidth, maximumCellWidth);
    const QSize grid(width + cellSpacing, cellHeight + cellSpacing);
    // Set only on change, since setGridSize lays out the whole grid again.
    if (m_grid->gridSize() != grid)
        m_grid->setGridSize(grid);
}

void MediaBrowserView::requestFromCell(const QString &name)
{
    // Each name is asked at most once until askAgainInView clears the set, however often its cell
    // repaints.
    if (!m_deviceID || m_askedInView.contains(name))
        return;
    m_askedInView.insert(name);
    m_cellRequests.insert(name);
    m_pendingCellRequests.append(name);
    // Only the first name of a batch schedules the timer; later names from the same paint join the
    // pending list.
    if (m_pendingCellRequests.size() > 1)
        return;
    // Asked after the paint: a request opens a connection, which has no place inside painting.
    QTimer::singleShot(0, this, [this] {
        // Takes the batch and empties the list, so the next request starts a new batch. The device
        // is checked again because it is read when the timer fires.
        const QStringList names = std::exchange(m_pendingCellRequests, {});
        if (!m_deviceID)
            return;
        for (const QString &pending : names)
            m_hub->fetchThumbnail(pending, *m_deviceID);
    });
}

void MediaBrowserView::askAgainInView()
{
    // Clearing both sets lets every painted cell ask again and drops the not-fetched marks, so a
    // failed thumbnail shows the spinner until the hub answers.
    m_askedInView.clear();
    m_notFetched.clear();
}

MediaBrowserView::ThumbnailState MediaBrowserView::thumbnailState(const QString &name) const
{
    // Without a device nothing can be fetched, so every cell shows only its symbol.
    if (!m_deviceID)
        return ThumbnailState::notFetched;
    if (const std::optional<QImage> image = m_hub->thumbnail(name, *m_deviceID); image && !image->isNull())
        return ThumbnailState::shown;
    // A failed picture that is being asked for again (by the hub's batch) keeps its mark until it comes.
    return m_notFetched.contains(name.toUpper()) ? ThumbnailState::notFetched : ThumbnailState::fetching;
}
