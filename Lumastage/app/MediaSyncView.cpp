/*
 * Builds the media sync sheet and keeps it in step with the MediaSyncManager. The sheet has a
 * title row with a close button, a stacked content area and a footer with the last-sync time and
 * the Check and Sync buttons. The content area shows a no-share notice, a check hint, or a
 * QListView over MediaSyncListModel whose lines SyncLineDelegate paints. The manager's signals
 * drive every update: a new list resets the model, a single row change updates one line, and each
 * change ends in refresh(), which picks the page and restyles the buttons. While any row copies, a
 * timer turns the spinners and repaints only their icon slots.
 */
#include "MediaSyncView.h"

#include "MediaSyncListModel.h"
#include "SettingsStyle.h"
#include "ShellStyle.h"
#include "model/TimerScale.h"
#include "sync/MediaSyncManager.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/AppFont.h"
#include "views/style/PlainLabel.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace SettingsStyle;

namespace {

const QColor sheetBackground = QColor::fromRgbF(0.08f, 0.08f, 0.10f);
// Line geometry shared by sizeHint and paint. sidePadding is each line's horizontal inset,
// iconSlot is the square icon column and also the smallest content height, spacing separates the
// columns, and progressWidth caps the progress track.
constexpr int sidePadding = 20;
constexpr int iconSlot = 20;
constexpr int spacing = 12;
constexpr int progressWidth = 200;

// A 1 px high strip filled with white at the given opacity. It is used under the title row and
// above the footer.
QFrame *divider(double opacity)
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    ShellStyle::fillBackground(line, namedColor(NamedColor::white, opacity));
    return line;
}

// sizeHint and paintFile both measure the name with this font, so changing it in one place changes
// it in both and the line heights stay in step.
QFont fileNameFont()
{
    return appFont(captionSize, QFont::Normal, FontDesign::monospaced);
}
// The state text is monospaced only while copying. failureRect and paintFile measure the state
// text with this font, so it also fixes where the name column ends.
QFont stateFont(const SyncState &state)
{
    return appFont(caption2Size, QFont::Normal,
                   state.kind == SyncState::Case::copying ? FontDesign::monospaced : FontDesign::standard);
}
QFont badgeFont()
{
    return appFont(caption2Size, QFont::Medium);
}
QFont groupTitleFont()
{
    return appFont(captionSize, QFont::DemiBold);
}

// A centred notice of the content area: a large faint symbol over one or two lines of text.
QWidget *notice(const QString &symbol, const QList<std::pair<QString, std::pair<QFont, QColor>>> &lines)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new SymbolLabel(symbol, 40, namedColor(NamedColor::white, 0.2)), 0, Qt::AlignHCenter);
    // Each entry is a text with its font and colour, one label per entry, stacked under the
    // symbol.
    for (const auto &[text, look] : lines) {
        QLabel *label = plainLabel(text, look.first, look.second);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        // As wide as the text, at most 300: a wrapping label would otherwise take its narrowest width.
        const int width = std::min(300, QFontMetrics(look.first).horizontalAdvance(text) + 2);
        label->setFixedSize(width, label->heightForWidth(width));
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return page;
}

// Paints the list's lines: a group's header with its count badges, or a file with its state. Painted, so a
// long list costs only the lines on screen.
class SyncLineDelegate : public QStyledItemDelegate {
public:
    // The delegate does not own either pointer. The model supplies the rows; the view supplies the
    // viewport width and the spinner angle.
    SyncLineDelegate(const MediaSyncListModel *model, const MediaSyncView *view, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every line spans the viewport's current width. Failure text wraps at that width, so a
        // failed line's height depends on it.
        const int width = m_view->fileList()->viewport()->width();
        // Header: 8 above and 8 below the title font's height, matching the 8 px insets in
        // paintHeader.
        if (index.data(MediaSyncListModel::isHeaderRole).toBool())
            return QSize(width, 8 + QFontMetrics(groupTitleFont()).height() + 8);
        // rowRole gives the row's position in the model's list, which fileRow indexes.
        const SyncFileStatus &row = m_model->fileRow(index.data(MediaSyncListModel::rowRole).toInt());
        int height = QFontMetrics(fileNameFont()).height();
        // Copying adds a 2 px gap and the 4 px progress track; paintFile adds the same 6 to its
        // content height.
        if (row.state.kind == SyncState::Case::copying)
            height += 2 + 4;
        else if (row.state.kind == SyncState::Case::failed)
            height += 2 + failureRect(row, QRect(0, 0, width, 0)).height();
        Q_UNUSED(option);
        return QSize(width, 7 + std::max(height, iconSlot) + 7 + 1);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // save/restore keeps the pens, brushes and fonts set below from reaching the next line's
        // paint.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.data(MediaSyncListModel::isHeaderRole).toBool())
            paintHeader(painter, option.rect, index.data(MediaSyncListModel::groupRole).toInt());
        else
            paintFile(painter, option.rect,
                      m_model->fileRow(index.data(MediaSyncListModel::rowRole).toInt()));
        painter->restore();
    }

private:
    // A faint band with a server symbol at the left, count badges packed against the right edge
    // and the device title elided into the space between them.
    void paintHeader(QPainter *painter, const QRect &rect, int group) const
    {
        painter->fillRect(rect, namedColor(NamedColor::white, 0.03));
        const QRect inner = rect.adjusted(sidePadding, 8, -sidePadding, -8);
        const int iconSize = int(captionSize);
        SymbolIcons::paint(
            *painter, QStringLiteral("server.rack"),
            QRectF(inner.left(), inner.center().y() - iconSize / 2.0 + 0.5, iconSize, iconSize),
            namedColor(NamedColor::purple, 0.8));
        // Badges from the right edge inwards.
        int right = inner.right() + 1;
        const QList<MediaSyncListModel::Badge> badges = m_model->groupBadges(group);
        painter->setFont(badgeFont());
        const QFontMetrics metrics(badgeFont());
        // Walking backwards puts the last badge rightmost, so the badges still read in the model's
        // order. For example, with widths 40 then 50 from right edge R, the second badge spans
        // R-50..R, right becomes R-56, and the first spans R-96..R-56.
        for (auto badge = badges.crbegin(); badge != badges.crend(); ++badge) {
            // 7 px padding on each side of the text; the box is 6 px taller than the font and
            // vertically centred.
            const int width = metrics.horizontalAdvance(badge->text) + 14;
            const QRectF box(right - width, inner.center().y() - (metrics.height() + 6) / 2.0 + 0.5, width,
                             metrics.height() + 6);
            QColor fill = badge->color;
            // The box is the badge colour at 15% alpha, and the text is the full colour.
            fill.setAlphaF(0.15);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(box, 4, 4);
            painter->setPen(badge->color);
            painter->drawText(box, Qt::AlignCenter, badge->text);
            right -= width + 6;
        }
        const int titleLeft = inner.left() + iconSize + 8;
        // The title runs from 8 past the icon to 8 short of the leftmost badge. The width is
        // clamped at 0 so crowded badges give an empty title rather than a negative rect.
        const QRect titleRect(titleLeft, inner.top(), std::max(0, right - 8 - titleLeft), inner.height());
        painter->setFont(groupTitleFont());
        painter->setPen(namedColor(NamedColor::purple, 0.9));
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          elidedLine(painter->fontMetrics(), m_model->groupTitle(group), titleRect.width()));
    }

    // Where a failed row's text goes, wrapped without a line limit between the name's column edges.
    static QRect failureRect(const SyncFileStatus &row, const QRect &rect)
    {
        // The left edge matches the name column in paintFile. The width is what lies between it
        // and the state text, never under 40.
        const int left = rect.left() + sidePadding + iconSlot + spacing;
        const int stateWidth =
            QFontMetrics(stateFont(row.state)).horizontalAdvance(MediaSyncListModel::stateText(row.state));
        const int width = std::max(40, rect.right() - sidePadding - stateWidth - spacing - left);
        // The 100000 height leaves wrapping unbounded. Only the size of the result is used, since
        // paintFile places it under the name itself; sizeHint and paint pass rects of the same
        // width, so both get the same height.
        return QFontMetrics(appFont(caption2Size))
            .boundingRect(QRect(left, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                          row.state.failureText);
    }

    void paintFile(QPainter *painter, const QRect &rect, const SyncFileStatus &row) const
    {
        // Insets of 7 top and 8 bottom leave the 7 px margin plus the 1 px separator row that
        // sizeHint added.
        const QRect inner = rect.adjusted(sidePadding, 7, -sidePadding, -8);
        const SyncState &state = row.state;
        const QColor color = MediaSyncListModel::stateColor(state);

        const QRectF slot(inner.left(), inner.center().y() - iconSlot / 2.0, iconSlot, iconSlot);
        if (state.kind == SyncState::Case::copying) {
            painter->setPen(QPen(namedColor(NamedColor::white, 0.7), 1.6, Qt::SolidLine, Qt::RoundCap));
            // Qt arc angles are in sixteenths of a degree and count counter-clockwise, so a
            // growing spinnerAngle with a negated start turns the 270° arc clockwise. The
            // remaining quarter is the gap.
            painter->drawArc(slot.adjusted(4, 4, -4, -4), -m_view->spinnerAngle() * 16, 270 * 16);
        } else {
            // Built once for all paints. Copying has no entry because the branch above handles it;
            // any other kind gets value()'s empty string.
            static const QHash<SyncState::Case, QString> symbols{
                {SyncState::Case::failed, QStringLiteral("xmark.circle.fill")},
                {SyncState::Case::missing, QStringLiteral("exclamationmark.circle.fill")},
                {SyncState::Case::done, QStringLiteral("arrow.down.circle.fill")},
                {SyncState::Case::alreadyPresent, QStringLiteral("checkmark.circle.fill")}};
            SymbolIcons::paint(*painter, symbols.value(state.kind), slot.adjusted(3, 3, -3, -3), color);
        }

        // The state text is right-aligned at the inner edge. Its measured width sets where the
        // name column stops.
        const QString stateText = MediaSyncListModel::stateText(state);
        painter->setFont(stateFont(state));
        const int stateWidth = painter->fontMetrics().horizontalAdvance(stateText);
        painter->setPen(color);
        painter->drawText(QRect(inner.right() + 1 - stateWidth, inner.top(), stateWidth, inner.height()),
                          Qt::AlignRight | Qt::AlignVCenter, stateText);

        const int left = inner.left() + iconSlot + spacing;
        const int right = inner.right() + 1 - stateWidth - spacing;
        const int nameHeight = QFontMetrics(fileNameFont()).height();
        int contentHeight = nameHeight;
        if (state.kind == SyncState::Case::copying)
            contentHeight += 6;
        const QRect failure = state.kind == SyncState::Case::failed ? failureRect(row, rect) : QRect();
        if (state.kind == SyncState::Case::failed)
            contentHeight += 2 + failure.height();
        // The name, bar or failure text are centred as one block in the inner rect. The clamp
        // keeps a block taller than the inner rect from starting above it.
        const int top = inner.top() + std::max(0, (inner.height() - contentHeight) / 2);
        painter->setFont(fileNameFont());
        painter->setPen(namedColor(NamedColor::white, 0.85));
        const QRect nameRect(left, top, std::max(0, right - left), nameHeight);
        // Middle elision keeps both the start of a long file name and its extension visible.
        painter->drawText(
            nameRect, Qt::AlignLeft | Qt::AlignVCenter,
            elidedLine(painter->fontMetrics(), row.fileName, nameRect.width(), Qt::ElideMiddle));
        if (state.kind == SyncState::Case::copying) {
            // The track sits 2 px under the name, 4 px high, at most progressWidth wide and never
            // wider than the name column.
            const QRectF track(left, top + nameHeight + 2, std::min(progressWidth, right - left), 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(namedColor(NamedColor::white, 0.1));
            painter->drawRoundedRect(track, 2, 2);
            painter->setBrush(namedColor(NamedColor::cyan));
            // Progress is clamped to 0..1 so the fill never leaves the track. For example, 0.45 on
            // a 200 px track fills 90 px.
            painter->drawRoundedRect(
                QRectF(track.topLeft(),
                       QSizeF(track.width() * qBound(0.0, state.progress, 1.0), track.height())),
                2, 2);
        } else if (state.kind == SyncState::Case::failed) {
            painter->setFont(appFont(caption2Size));
            painter->setPen(namedColor(NamedColor::red, 0.7));
            // Drawn in the size failureRect measured, so the text wraps at the same points that
            // sizeHint counted.
            painter->drawText(QRect(left, top + nameHeight + 2, failure.width(), failure.height()),
                              Qt::TextWordWrap | Qt::AlignLeft, state.failureText);
        }

        // The separator fills the extra bottom pixel that sizeHint reserved, and starts 44 px in
        // from the line's left edge.
        painter->fillRect(QRect(rect.left() + 44, rect.bottom(), rect.width() - 44, 1),
                          namedColor(NamedColor::white, 0.08));
    }

    const MediaSyncListModel *m_model;
    const MediaSyncView *m_view;
};

// A footer button drawn by its own style sheet and filled by a row of symbol and text.
QPushButton *footerButton(const QString &objectName, QWidget *icon, QWidget *spinner, QLabel *text,
                          int padding)
{
    // autoDefault is off so the button never becomes the dialog's default. The icon and text pass
    // mouse events through, so clicks on them reach the button.
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(padding, 8, padding, 8);
    row->setSpacing(6);
    if (spinner)
        row->addWidget(spinner);
    row->addWidget(icon);
    row->addWidget(text);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// The button has no text of its own, so its size comes from its layout. The children's geometry
// and the layout's cached hint are refreshed first, so a changed label text or a hidden icon or
// spinner is counted. Call it after any such change.
void fitButton(QPushButton *button)
{
    for (QWidget *child : button->findChildren<QWidget *>())
        child->updateGeometry();
    button->layout()->invalidate();
    button->setFixedSize(button->layout()->sizeHint());
}

} // namespace

// Builds the widgets, connects the manager, loads its current rows, then styles everything once.
// The rows must be in the model before refresh so that the page choice and the spinner timer see
// them.
MediaSyncView::MediaSyncView(MediaSyncManager *syncManager, QList<Cue> cues, QList<Device> devices,
                             QWidget *parent)
    : QDialog(parent), m_syncManager(syncManager), m_cues(std::move(cues)), m_devices(std::move(devices))
{
    setObjectName(QStringLiteral("mediaSyncView"));
    setWindowTitle(QStringLiteral("Media Sync"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(600, 480);
    ShellStyle::fillBackground(this, sheetBackground);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    // Decided once from the devices given at opening; later device edits do not reach an open
    // sheet.
    m_hasShareDevice = !shareDevices(m_devices).isEmpty();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(8);
    header->addWidget(
        new SymbolLabel(QStringLiteral("externaldrive.connected.to.line.below"), title3Size, Qt::white));
    header->addWidget(plainLabel(QStringLiteral("Media Sync"),
                                 appFont(title3Size, QFont::DemiBold, FontDesign::rounded), Qt::white));
    header->addStretch();
    m_closeButton = new QPushButton;
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFlat(true);
    m_closeButton->setAutoDefault(false);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    auto *closeRow = new QHBoxLayout(m_closeButton);
    closeRow->setContentsMargins(0, 0, 0, 0);
    auto *closeIcon =
        new SymbolLabel(QStringLiteral("xmark.circle.fill"), title3Size, namedColor(NamedColor::white, 0.4));
    closeIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    closeRow->addWidget(closeIcon);
    // The button is exactly the icon's size; the style sheet above removes its border, background
    // and padding.
    m_closeButton->setFixedSize(closeIcon->size());
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(m_closeButton);
    column->addLayout(header);
    column->addWidget(divider(0.2));

    m_content = new QStackedWidget;
    m_noShareNotice =
        notice(QStringLiteral("externaldrive.badge.xmark"),
               {{QStringLiteral("Geen SMB share geconfigureerd"),
                 {appFont(headlineSize, QFont::Bold), namedColor(NamedColor::white, 0.5)}},
                {QStringLiteral("Voeg een SMB share toe bij de device-instellingen van een CasparCG-device."),
                 {appFont(captionSize), namedColor(NamedColor::white, 0.3)}}});
    m_checkHint = notice(QStringLiteral("doc.badge.magnifyingglass"),
                         {{QStringLiteral("Druk op 'Controleer' om te zien welke bestanden ontbreken."),
                           {appFont(calloutSize), namedColor(NamedColor::white, 0.4)}}});
    m_model = new MediaSyncListModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("mediaSyncFiles"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // A permanent scroll bar keeps the viewport width that sizeHint reads from changing when the
    // list grows past the view.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolls by pixels, because header, file, progress and failure lines differ in height.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Adjust lays the items out again when the view resizes, so sizeHint is asked again with the
    // new width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setModel(m_model);
    // The list does not take ownership of its delegate, so the delegate is parented to the list
    // and deleted with it.
    m_list->setItemDelegate(new SyncLineDelegate(m_model, this, m_list));
    QPalette listPalette = m_list->palette();
    // A transparent base and no viewport fill let the sheet's background show behind the painted
    // lines.
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    m_list->viewport()->setAutoFillBackground(false);
    // refresh() selects pages by widget, not by index, so this order is only the stacking order.
    m_content->addWidget(m_noShareNotice);
    m_content->addWidget(m_checkHint);
    m_content->addWidget(m_list);
    column->addWidget(m_content, 1);
    column->addWidget(divider(0.2));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    footer->setSpacing(12);
    m_lastSync = plainLabel(QString(), appFont(caption2Size), namedColor(NamedColor::white, 0.35));
    m_lastSync->setObjectName(QStringLiteral("lastSyncLabel"));
    footer->addWidget(m_lastSync);
    footer->addStretch();

    auto *checkText =
        plainLabel(QStringLiteral("Controleer"), appFont(calloutSize, QFont::Medium), Qt::white);
    m_checkButton =
        footerButton(QStringLiteral("checkButton"),
                     new SymbolLabel(QStringLiteral("doc.badge.magnifyingglass"), calloutSize, Qt::white),
                     nullptr, checkText, 16);
    m_checkButton->setStyleSheet(
        QStringLiteral("QPushButton#checkButton { border: none; border-radius: 8px; background: %1; }"
                       "QPushButton#checkButton:disabled { background: %2; }")
            .arg(cssColor(namedColor(NamedColor::white, 0.1)),
                 cssColor(namedColor(NamedColor::white, 0.05))));
    // Sized once here; its text never changes, only its colours and enabled state.
    fitButton(m_checkButton);
    connect(m_checkButton, &QPushButton::clicked, this, &MediaSyncView::check);
    footer->addWidget(m_checkButton);

    // The sync button's text stays empty until the first refresh, which always styles it because
    // m_shownLook starts at -1.
    m_syncIcon = new SymbolLabel(QStringLiteral("arrow.down.to.line.circle.fill"), calloutSize, Qt::black);
    m_syncSpinner = new ActivitySpinner(Qt::black);
    m_syncText = plainLabel(QString(), appFont(calloutSize, QFont::DemiBold), Qt::black);
    m_syncButton = footerButton(QStringLiteral("syncButton"), m_syncIcon, m_syncSpinner, m_syncText, 18);
    connect(m_syncButton, &QPushButton::clicked, this, &MediaSyncView::startSync);
    footer->addWidget(m_syncButton);
    column->addLayout(footer);

    // Each tick turns the spinners 30°, so twelve ticks make a full turn.
    m_spinnerTimer.setInterval(scaledMs(80));
    connect(&m_spinnerTimer, &QTimer::timeout, this, &MediaSyncView::advanceSpinners);

    // Without a manager nothing is connected and the list stays empty. content() then gives the
    // notice or the hint, and both buttons end up disabled.
    if (m_syncManager) {
        connect(m_syncManager, &MediaSyncManager::syncItemsChanged, this, &MediaSyncView::rowsReplaced);
        connect(m_syncManager, &MediaSyncManager::syncItemChanged, this, &MediaSyncView::rowChanged);
        connect(m_syncManager, &MediaSyncManager::isSyncingChanged, this, &MediaSyncView::refresh);
        connect(m_syncManager, &MediaSyncManager::lastSyncDateChanged, this, &MediaSyncView::refreshFooter);
        m_model->setRows(m_syncManager->syncItems());
    }
    refresh();
    refreshFooter();
}

MediaSyncView::~MediaSyncView() = default;

// A device qualifies only when it is CasparCG and has a non-empty share path; its enabled flag is
// not checked.
QList<Device> MediaSyncView::shareDevices(const QList<Device> &devices)
{
    QList<Device> shared;
    for (const Device &device : devices) {
        if (device.deviceType == DeviceType::casparCG && !device.smbSharePath.isEmpty())
            shared.append(device);
    }
    return shared;
}

// Reads the manager's list, not the model. It needs a manager, no sync running, a share device and
// at least one row in the missing state.
bool MediaSyncView::canSync() const
{
    if (!m_syncManager || m_syncManager->isSyncing() || !m_hasShareDevice)
        return false;
    const QList<SyncFileStatus> &rows = m_syncManager->syncItems();
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const SyncFileStatus &row) { return row.state.kind == SyncState::Case::missing; });
}

// The missing share wins over everything, even over existing rows. During a sync the file list
// shows even if the manager's list is empty.
MediaSyncView::Content MediaSyncView::content() const
{
    if (!m_hasShareDevice)
        return Content::noShareNotice;
    const bool syncing = m_syncManager && m_syncManager->isSyncing();
    if ((!m_syncManager || m_syncManager->syncItems().isEmpty()) && !syncing)
        return Content::checkHint;
    return Content::fileList;
}

QString MediaSyncView::syncButtonText() const
{
    return m_syncText->text();
}

// The same guard that decides whether refresh enables the Check button.
void MediaSyncView::check()
{
    if (!m_syncManager || m_syncManager->isSyncing() || !m_hasShareDevice)
        return;
    // The result belongs to the manager: it is stored also when the sheet has closed meanwhile, and refused
    // while a sync runs, whose rows must stay in place.
    const QPointer<MediaSyncManager> manager(m_syncManager);
    // Only the manager is captured, never the view, so the callback touches nothing of a sheet
    // that has since been destroyed.
    m_syncManager->scan(m_cues, m_devices, [manager](const QList<SyncFileStatus> &rows) {
        if (manager)
            manager->setSyncItems(rows);
    });
}

void MediaSyncView::startSync()
{
    // Checked again because the state may have changed since the button was last enabled.
    if (!canSync())
        return;
    m_syncManager->sync(m_cues, m_devices);
}

// A whole new list rebuilds the model, then refresh picks the page and button looks that the new
// rows imply.
void MediaSyncView::rowsReplaced()
{
    m_model->setRows(m_syncManager->syncItems());
    refresh();
}

// Updates one line only when the model still holds this row at the same position as the manager.
// Otherwise the change is left to the next full replacement.
void MediaSyncView::rowChanged(const QUuid &id)
{
    const int line = m_model->lineOf(id);
    const int position = line < 0 ? -1 : m_model->index(line).data(MediaSyncListModel::rowRole).toInt();
    const QList<SyncFileStatus> &rows = m_syncManager->syncItems();
    // The model holds the manager's list as it was last replaced: the same rows at the same positions.
    if (position >= 0 && position < rows.size() && rows.at(position).id == id) {
        // Compared before updateRow, which would make the two kinds equal. A row going from
        // missing to copying, for example, gains 6 px.
        const bool resized = rows.at(position).state.kind != m_model->fileRow(position).state.kind;
        m_model->updateRow(id, rows.at(position).state);
        // A line grows or shrinks with its progress bar or failure text.
        if (resized)
            m_list->doItemsLayout();
    }
    // Always run, because a row leaving the missing state can change whether Sync is possible and
    // a finished copy can stop the spinner timer.
    refresh();
}

void MediaSyncView::refresh()
{
    const Content shown = content();
    m_content->setCurrentWidget(shown == Content::noShareNotice ? m_noShareNotice
                                : shown == Content::checkHint   ? m_checkHint
                                                                : static_cast<QWidget *>(m_list));
    const bool syncing = m_syncManager && m_syncManager->isSyncing();
    const bool checkable = !syncing && m_hasShareDevice;
    // m_shownLook < 0 marks the first call. This block must run before m_shownLook is set below,
    // or the first styling would be skipped.
    if (checkable != m_checkButton->isEnabled() || m_shownLook < 0) {
        m_checkButton->setEnabled(checkable);
        const QColor checkInk = checkable ? QColor(Qt::white) : namedColor(NamedColor::white, 0.3);
        // The symbol is recoloured through setSymbol; plain labels get a colour style sheet.
        for (QLabel *label : m_checkButton->findChildren<QLabel *>()) {
            if (auto *symbol = qobject_cast<SymbolLabel *>(label))
                symbol->setSymbol(symbol->symbolName(), checkInk);
            else
                label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(checkInk)));
        }
    }

    const bool can = canSync();
    // Progress comes many times a second: the buttons are restyled only when their look changes.
    const int look = (can ? 1 : 0) | (syncing ? 2 : 0);
    if (look != m_shownLook) {
        m_shownLook = look;
        m_syncButton->setEnabled(can);
        const QColor ink = can ? QColor(Qt::black) : namedColor(NamedColor::white, 0.3);
        m_syncText->setText(syncing ? QStringLiteral("Bezig...") : QStringLiteral("Sync naar Caspar"));
        // Inside a button drawn by its style sheet the label's palette is not used: its own sheet colours it.
        m_syncText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ink)));
        m_syncIcon->setSymbol(m_syncIcon->symbolName(), ink);
        // While syncing, the spinner replaces the icon. fitButton follows because that swap and
        // the text change alter the button's width.
        m_syncIcon->setHidden(syncing);
        m_syncSpinner->setHidden(!syncing);
        m_syncButton->setStyleSheet(
            QStringLiteral("QPushButton#syncButton { border: none; border-radius: 8px; background: %1; }")
                .arg(cssColor(can ? namedColor(NamedColor::purple) : namedColor(NamedColor::white, 0.08))));
        fitButton(m_syncButton);
    }
    // Run on every refresh, because a row that starts or stops copying changes whether the
    // spinners need turning.
    refreshSpinnerTimer();
}

void MediaSyncView::refreshFooter()
{
    // Shows only the local time in the locale's short format. With no manager or no date the label
    // is emptied and hidden.
    const std::optional<QDateTime> date = m_syncManager ? m_syncManager->lastSyncDate() : std::nullopt;
    m_lastSync->setText(date ? QStringLiteral("Laatste sync: ") +
                                   QLocale().toString(date->toLocalTime().time(), QLocale::ShortFormat)
                             : QString());
    m_lastSync->setVisible(date.has_value());
}

void MediaSyncView::refreshSpinnerTimer()
{
    // Driven by the model's rows, so the timer stops as soon as no line is in the copying state.
    if (m_model->anyCopying())
        m_spinnerTimer.start();
    else
        m_spinnerTimer.stop();
}

void MediaSyncView::advanceSpinners()
{
    // Advances 30° per tick and wraps at 360, the value the delegate reads in paintFile.
    m_spinnerAngle = (m_spinnerAngle + 30) % 360;
    // Only the copying lines on screen are repainted.
    for (const SyncFileStatus &row : m_syncManager ? m_syncManager->syncItems() : QList<SyncFileStatus>()) {
        if (row.state.kind != SyncState::Case::copying)
            continue;
        // A row the model does not hold gives lineOf -1, an invalid index and an empty rect. It
        // fails the intersection test and is skipped.
        const QRect line = m_list->visualRect(m_model->index(m_model->lineOf(row.id)));
        if (line.intersects(m_list->viewport()->rect()))
            m_list->viewport()->update(line.left() + sidePadding, line.top(), iconSlot, line.height());
    }
}
