/*
 * Builds the settings panel in which each Stream Deck key is a StreamDeckKeyCell, in a grid shaped
 * like the model's keys. Clicking a cell opens a fresh menu whose entries call
 * StreamDeckManager::setMapping for that key. The view never edits mappings itself: it redraws
 * every cell from the manager's list when buttonMappingsChanged fires, and re-reads its texts when
 * the app language changes. Cue and media entries come from the view model's cues at the moment
 * the menu opens, so their indices are positions in that list. A null manager or view model leaves
 * every key unbound and the menu without cue entries.
 */
#include "StreamDeckKeyMappingView.h"

#include "StreamDeckManager.h"
#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QString localized(const char *key)
{
    // Every text goes through the shared AppLanguage, so it follows the language chosen at the
    // time of the call.
    return AppLanguage::shared().localized(QString::fromLatin1(key));
}

// "Cue 3: Opening" from the "%d"/"%@" format.
QString cueEntryText(qsizetype index, const QString &title)
{
    // The shown number counts from 1: index 2 with the title "Opening" fills the format with 3 and
    // "Opening".
    return formatLocalized(localized("sd.cue_label"), {qint64(index + 1), title});
}

} // namespace

StreamDeckKeyCell::StreamDeckKeyCell(int keyIndex, QWidget *parent)
    : QPushButton(parent), m_keyIndex(keyIndex)
{
    // The object name carries the key index counted from 0, e.g. keyCell0 for the first key.
    setObjectName(QStringLiteral("keyCell%1").arg(keyIndex));
    setFixedHeight(44);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Not auto-default, so a focused key cell never becomes the dialog's default button.
    setAutoDefault(false);
}

void StreamDeckKeyCell::showAction(const StreamDeckAction &action)
{
    const QString label = action.label();
    const QString text = label.isEmpty() ? QStringLiteral("---") : label;
    const std::optional<QColor> base = action.baseColor();
    // Bound keys use the action colour at 60% opacity (alpha 153), matching the legend swatches;
    // unbound keys use a faint white.
    const QColor fill = base ? QColor(base->red(), base->green(), base->blue(), int(255 * 0.6))
                             : namedColor(NamedColor::white, 0.05);
    // refreshKeys calls this for every cell, so unchanged text and fill skip the repaint and the
    // accessible-name update.
    if (text == m_keyText && fill == m_fill)
        return;
    m_keyText = text;
    m_fill = fill;
    setAccessibleName(text);
    update();
}

void StreamDeckKeyCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(namedColor(NamedColor::white, 0.1), 1));
    // A pressed cell shows its fill 30% lighter.
    painter.setBrush(isDown() ? m_fill.lighter(130) : m_fill);
    painter.drawRoundedRect(box, 4, 4);

    QFont numberFont = appFont(8, QFont::Bold, FontDesign::monospaced);
    QFont textFont = appFont(9, QFont::DemiBold);
    const QFontMetricsF numberMetrics(numberFont);
    const double gap = 2;
    // The key text shrinks to 0.6 of its size before it is cut off.
    for (double scale = 1.0; scale >= 0.6; scale -= 0.1) {
        // Pixel sizes step down as int(9 × scale) drops: 9, then 8, then 7, and so on. The loop
        // keeps the first size that fits the box less 4 pixels, or the smallest size it tried.
        textFont.setPixelSize(std::max(1, int(9 * scale)));
        if (QFontMetricsF(textFont).horizontalAdvance(m_keyText) <= box.width() - 4)
            break;
    }
    const QFontMetricsF textMetrics(textFont);
    // The number and the key text are stacked as one block, centred vertically in the box with a
    // 2-pixel gap.
    const double total = numberMetrics.height() + gap + textMetrics.height();
    const double top = box.center().y() - total / 2;
    painter.setFont(numberFont);
    painter.setPen(namedColor(NamedColor::white, 0.3));
    painter.drawText(QRectF(box.left(), top, box.width(), numberMetrics.height()), Qt::AlignCenter,
                     QString::number(m_keyIndex + 1));
    painter.setFont(textFont);
    painter.setPen(Qt::white);
    // Text still too wide at the smallest size is cut with an ellipsis.
    const QString shown = textMetrics.elidedText(m_keyText, Qt::ElideRight, box.width() - 4);
    painter.drawText(
        QRectF(box.left(), top + numberMetrics.height() + gap, box.width(), textMetrics.height()),
        Qt::AlignCenter, shown);
}

StreamDeckKeyMappingView::StreamDeckKeyMappingView(StreamDeckManager *manager, CueListViewModel *viewModel,
                                                   StreamDeckModel model, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_viewModel(viewModel), m_model(model), m_columns(columns(model))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_title = plainLabel(QString(), appFont(11, QFont::Medium), namedColor(NamedColor::white, 0.6));
    header->addWidget(m_title);
    header->addStretch();
    m_resetButton = new QPushButton;
    m_resetButton->setObjectName(QStringLiteral("resetMappingsButton"));
    m_resetButton->setFlat(true);
    m_resetButton->setAutoDefault(false);
    m_resetButton->setCursor(Qt::PointingHandCursor);
    m_resetButton->setFont(appFont(10));
    m_resetButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(cssColor(namedColor(NamedColor::red, 0.7))));
    // Clears every binding through the manager; the cells change only once the manager emits
    // buttonMappingsChanged.
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->clearAllMappings();
    });
    header->addWidget(m_resetButton);
    stack->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    for (int key = 0; key < keyCount(model); ++key) {
        auto *cell = new StreamDeckKeyCell(key);
        // A new menu is built on each click so that it lists the current cues. It opens below the
        // cell and is deleted when it closes.
        connect(cell, &QPushButton::clicked, this, [this, cell] {
            QMenu *menu = buildMenu(cell->keyIndex(), cell);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(cell->mapToGlobal(QPoint(0, cell->height())));
        });
        // Keys fill rows left to right: with 5 columns, key 7 sits in row 1, column 2.
        grid->addWidget(cell, key / m_columns, key % m_columns);
        m_cells.append(cell);
    }
    for (int column = 0; column < m_columns; ++column)
        grid->setColumnStretch(column, 1);
    stack->addLayout(grid);

    auto *legend = new QHBoxLayout;
    legend->setContentsMargins(0, 4, 0, 0);
    legend->setSpacing(12);
    legend->addStretch();
    // The swatch colours follow StreamDeckAction::baseColor in fractions of 255. For example, GO's
    // 0.63 green is its 160, and CUE's 0.35 and 0.7 are its 90 and 180.
    const struct {
        const char *label;
        QColor colour;
    } entries[] = {
        {"GO", QColor::fromRgbF(0, 0.63f, 0)},     {"STOP", QColor::fromRgbF(0.7f, 0, 0)},
        {"CUE", QColor::fromRgbF(0, 0.35f, 0.7f)}, {"MEDIA", QColor::fromRgbF(0, 0.51f, 0.63f)},
        {"ACTIEF", namedColor(NamedColor::red)},
    };
    for (const auto &entry : entries) {
        auto *swatch = new QLabel;
        swatch->setFixedSize(10, 10);
        // Drawn at 60% opacity, like the cells.
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                  .arg(cssColor(QColor(entry.colour.red(), entry.colour.green(),
                                                       entry.colour.blue(), int(255 * 0.6)))));
        auto *item = new QHBoxLayout;
        item->setSpacing(3);
        item->addWidget(swatch);
        item->addWidget(plainLabel(QString::fromLatin1(entry.label), appFont(8, QFont::Medium),
                                   namedColor(NamedColor::white, 0.5)));
        legend->addLayout(item);
    }
    legend->addStretch();
    stack->addLayout(legend);

    // Without a manager the cells stay unbound and are never refreshed.
    if (m_manager)
        connect(m_manager, &StreamDeckManager::buttonMappingsChanged, this,
                &StreamDeckKeyMappingView::refreshKeys);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this,
            &StreamDeckKeyMappingView::retranslate);
    // Both run once here, so the cells and texts are filled before the view is first shown.
    refreshKeys();
    retranslate();
}

void StreamDeckKeyMappingView::refreshKeys()
{
    const QList<StreamDeckButtonMapping> mappings =
        m_manager ? m_manager->buttonMappings() : QList<StreamDeckButtonMapping>();
    for (StreamDeckKeyCell *cell : std::as_const(m_cells)) {
        StreamDeckAction action;
        for (const StreamDeckButtonMapping &mapping : mappings) {
            // The first mapping with this key's id wins; a key without one shows none, drawn as
            // "---".
            if (mapping.id == cell->keyIndex()) {
                action = mapping.action;
                break;
            }
        }
        cell->showAction(action);
    }
}

void StreamDeckKeyMappingView::retranslate()
{
    m_title->setText(localized("sd.button_mappings"));
    m_resetButton->setText(localized("sd.reset"));
}

QString StreamDeckKeyMappingView::menuText(const QString &text)
{
    QString escaped = text;
    // QMenu reads & as a mnemonic marker, so doubling it shows cue titles and media names as
    // written.
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu *StreamDeckKeyMappingView::buildMenu(int keyIndex, QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    // A QPointer is captured so that a menu entry chosen after the manager is gone does nothing.
    const QPointer<StreamDeckManager> manager = m_manager;
    // add captures by reference only for this call. Each entry's handler copies the key, the
    // action and the pointer, since the menu outlives buildMenu.
    const auto add = [&](QMenu *into, const QString &text, const StreamDeckAction &action) {
        QAction *entry = into->addAction(menuText(text));
        // The menu holding the entry is the connection's context, so the handler ends together
        // with that menu.
        QObject::connect(entry, &QAction::triggered, into, [manager, keyIndex, action] {
            if (manager)
                manager->setMapping(keyIndex, action);
        });
    };
    add(menu, localized("sd.no_action"), StreamDeckAction::none());
    menu->addSeparator();
    add(menu, localized("sd.go"), StreamDeckAction::go());
    add(menu, localized("sd.stop"), StreamDeckAction::stop());
    add(menu, localized("sd.reset_playback"), StreamDeckAction::resetPlayback());
    menu->addSeparator();

    const QList<Cue> cues = m_viewModel ? m_viewModel->cues() : QList<Cue>();
    // The select-cue submenu appears only when there are cues.
    if (!cues.isEmpty()) {
        QMenu *select = menu->addMenu(menuText(localized("sd.select_cue")));
        for (qsizetype index = 0; index < cues.size(); ++index)
            add(select, cueEntryText(index, cues.at(index).title), StreamDeckAction::selectCue(index));
    }
    const bool anyItems =
        std::any_of(cues.begin(), cues.end(), [](const Cue &cue) { return !cue.mediaItems.isEmpty(); });
    // The play and stop submenus appear only when some cue has media items, and each of them
    // leaves out cues without items.
    if (anyItems) {
        // Two passes build the same tree, once with play actions and once with stop actions.
        for (const bool play : {true, false}) {
            QMenu *media = menu->addMenu(menuText(localized(play ? "sd.play_media" : "sd.stop_media")));
            for (qsizetype cueIndex = 0; cueIndex < cues.size(); ++cueIndex) {
                const Cue &cue = cues.at(cueIndex);
                if (cue.mediaItems.isEmpty())
                    continue;
                QMenu *items = media->addMenu(menuText(cueEntryText(cueIndex, cue.title)));
                for (qsizetype itemIndex = 0; itemIndex < cue.mediaItems.size(); ++itemIndex) {
                    const QString name = cue.mediaItems.at(itemIndex).name;
                    add(items, (play ? QStringLiteral("\u25B6 ") : QStringLiteral("\u25A0 ")) + name,
                        play ? StreamDeckAction::playMediaItem(cueIndex, itemIndex)
                             : StreamDeckAction::stopMediaItem(cueIndex, itemIndex));
                }
            }
        }
    }
    return menu;
}
