/*
 * A modal sheet for choosing which cue should take a target cue's place in a CueListViewModel's
 * list. It lists every cue except the target and the running cue as candidates, drawn by
 * CandidateDelegate. It rebuilds the list whenever the model's cues or current cue change, and it
 * keeps the choice by cue id, not by row. Replace, by button or Return, resolves the target and
 * the choice to their current positions and passes them to onReplace. A false result shows a
 * failure line, and replace itself never closes the sheet.
 */
#include "ReplaceCuePickerView.h"

#include "ShellStyle.h"
#include "engine/CueListViewModel.h"
#include "views/style/AppFont.h"
#include "views/style/PlainLabel.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr double captionSize = 12;
constexpr double caption2Size = 11;
constexpr double subheadlineSize = 15;
constexpr double headlineSize = 17;
constexpr double calloutSize = 16;

// Each candidate item carries its cue id, its 1-based position in the full list, its formatted
// duration and its media name.
enum Role { cueIDRole = Qt::UserRole, numberRole, durationRole, mediaRole };

// Paints a candidate as its box: number and title over the duration and the clip name, green when chosen.
class CandidateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Two lines with padding: 10 + 20 title line + 4 gap + 16 detail line + 10 = 60 px.
        return QSize(option.rect.width(), 10 + 20 + 4 + 16 + 10);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor green = namedColor(NamedColor::green);
        const double line = selected ? 2 : 1;
        // The pen is centred on the outline, so insetting by half its width keeps the 1 or 2 px
        // stroke inside the item's rect.
        const QRectF box = QRectF(option.rect).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter->setPen(QPen(selected ? green : namedColor(NamedColor::white, 0.1), line));
        painter->setBrush(selected ? namedColor(NamedColor::green, 0.2)
                                   : namedColor(NamedColor::white, 0.05));
        painter->drawRoundedRect(box, 6, 6);

        const QRect inner = option.rect.adjusted(10, 10, -10, -10);
        int x = inner.left();
        const QString number = QStringLiteral("#") + QString::number(index.data(numberRole).toLongLong());
        painter->setFont(appFont(captionSize, QFont::Bold, FontDesign::monospaced));
        painter->setPen(namedColor(NamedColor::white, 0.5));
        // The first line stops 28 px short of the right edge, which leaves room for the 22 px
        // check mark.
        const QRect firstLine(inner.left(), inner.top(), inner.width() - 28, 20);
        painter->drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, number);
        // The title starts 6 px after the number's measured width and is elided to fit before the
        // check mark area.
        x += painter->fontMetrics().horizontalAdvance(number) + 6;
        painter->setFont(appFont(subheadlineSize, QFont::Medium));
        painter->setPen(Qt::white);
        const QRect titleRect(x, inner.top(), firstLine.right() - x, 20);
        painter->drawText(
            titleRect, Qt::AlignLeft | Qt::AlignVCenter,
            elidedLine(painter->fontMetrics(), index.data(Qt::DisplayRole).toString(), titleRect.width()));

        // The detail line starts 24 px down: the 20 px title line plus a 4 px gap.
        const int secondTop = inner.top() + 24;
        const QColor secondary = namedColor(NamedColor::white, 0.6);
        SymbolIcons::paint(*painter, QStringLiteral("clock"), QRectF(inner.left(), secondTop + 2, 12, 12),
                           secondary);
        painter->setFont(appFont(captionSize));
        painter->setPen(secondary);
        const QString duration = index.data(durationRole).toString();
        // The duration starts 16 px in, just past the 12 px clock symbol, and the media name
        // follows 12 px after it.
        x = inner.left() + 16;
        painter->drawText(QRect(x, secondTop, inner.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, duration);
        x += painter->fontMetrics().horizontalAdvance(duration) + 12;
        const QString media = index.data(mediaRole).toString();
        if (!media.isEmpty()) {
            painter->setFont(appFont(caption2Size, QFont::Normal, FontDesign::monospaced));
            // Long media names are elided in the middle, and they too stop 28 px short of the
            // right edge.
            const QRect mediaRect(x, secondTop, inner.right() - 28 - x, 16);
            painter->drawText(mediaRect, Qt::AlignLeft | Qt::AlignVCenter,
                              elidedLine(painter->fontMetrics(), media, mediaRect.width(), Qt::ElideMiddle));
        }
        if (selected)
            SymbolIcons::paint(*painter, QStringLiteral("checkmark.circle.fill"),
                               QRectF(inner.right() - 22, option.rect.center().y() - 11, 22, 22), green);
        painter->restore();
    }
};

} // namespace

QString ReplaceCuePickerView::formatTime(double seconds)
{
    // NaN, infinities and magnitudes near the qint64 limit all show as "0s", which keeps the
    // conversion below in range.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        return QStringLiteral("0s");
    // Fractions are truncated toward zero: 59.9 gives "59s", -30 gives "-30s" and 125.7 gives
    // "2:05".
    const qint64 t = qint64(std::trunc(seconds));
    if (t >= -59 && t <= 59)
        return QString::number(t) + QLatin1Char('s');
    const qint64 minutes = t / 60;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes),
                             static_cast<long long>(t - 60 * minutes));
}

ReplaceCuePickerView::ReplaceCuePickerView(CueListViewModel *model, const QUuid &targetCueID, QWidget *parent)
    : QDialog(parent), m_model(model), m_target(targetCueID)
{
    setObjectName(QStringLiteral("replaceCuePicker"));
    setWindowTitle(QStringLiteral("Replace Cue On-The-Fly"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // Black at 30 % over the window's navy.
    palette.setColor(QPalette::Window, QColor(3, 6, 20));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        new SymbolLabel(QStringLiteral("arrow.triangle.2.circlepath"), 48, namedColor(NamedColor::orange)), 0,
        Qt::AlignHCenter);
    header->addWidget(plainLabel(QStringLiteral("Replace Cue On-The-Fly"),
                                 appFont(22, QFont::DemiBold, FontDesign::rounded), Qt::white),
                      0, Qt::AlignHCenter);
    m_subtitle = plainLabel(QString(), appFont(calloutSize), namedColor(NamedColor::white, 0.6));
    header->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    column->addLayout(header);

    auto *current = new QVBoxLayout;
    current->setSpacing(8);
    m_currentCaption = plainLabel(QString(), appFont(captionSize), namedColor(NamedColor::white, 0.6));
    current->addWidget(m_currentCaption);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("currentCueBox"));
    box->setStyleSheet(
        QStringLiteral("#currentCueBox { background: %1; border: 2px solid %2; border-radius: 8px; }")
            .arg(ShellStyle::css(namedColor(NamedColor::orange), 0.2),
                 ShellStyle::css(namedColor(NamedColor::orange))));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(4);
    m_targetTitle = plainLabel(QString(), appFont(headlineSize, QFont::DemiBold), Qt::white);
    boxColumn->addWidget(m_targetTitle);
    auto *durationRow = new QHBoxLayout;
    durationRow->setSpacing(4);
    durationRow->addWidget(
        new SymbolLabel(QStringLiteral("clock"), captionSize, namedColor(NamedColor::white, 0.7)));
    m_targetDuration = plainLabel(QString(), appFont(captionSize), namedColor(NamedColor::white, 0.7));
    durationRow->addWidget(m_targetDuration);
    durationRow->addStretch();
    boxColumn->addLayout(durationRow);
    current->addWidget(box);
    column->addLayout(current);

    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(ShellStyle::css(Qt::white, 0.2)));
    column->addWidget(line);

    auto *candidates = new QVBoxLayout;
    candidates->setSpacing(8);
    candidates->addWidget(plainLabel(QStringLiteral("Choose Replacement:"),
                                     appFont(headlineSize, QFont::DemiBold),
                                     namedColor(NamedColor::white, 0.8)));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("candidates"));
    m_list->setFixedHeight(200);
    m_list->setSpacing(4);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setItemDelegate(new CandidateDelegate(m_list));
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    candidates->addWidget(m_list);
    column->addLayout(candidates);

    m_failure = plainLabel(QString(), appFont(captionSize), namedColor(NamedColor::red));
    // The line keeps its room while empty, so the sheet never needs to grow.
    m_failure->setMinimumHeight(m_failure->fontMetrics().height());
    column->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    m_replace = new QPushButton(QStringLiteral("Replace"));
    m_replace->setAutoDefault(false);
    m_replace->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: "
                       "6px; padding: 5px 14px; } QPushButton:disabled { background: %2; color: "
                       "%3; }")
            .arg(ShellStyle::css(namedColor(NamedColor::blue)), ShellStyle::css(Qt::white, 0.1),
                 ShellStyle::css(Qt::white, 0.4)));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_replace);
    column->addLayout(buttons);

    // As wide as designed and as tall as its sections need.
    setFixedSize(600, column->sizeHint().height());

    // Cancel rejects; Escape reaches the same result through QDialog's key handling.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_replace, &QPushButton::clicked, this, &ReplaceCuePickerView::replace);
    // Clicks and keys move the list's selection; the choice follows it, by cue id, and is what Return and
    // Replace exchange.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> picked = m_list->selectedItems();
        if (picked.isEmpty())
            m_selected.reset();
        else
            m_selected = picked.first()->data(cueIDRole).toUuid();
        m_failure->clear();
        // Replace is enabled only while the target is still in the model and a choice exists.
        m_replace->setEnabled(positionOf(m_target) && m_selected);
    });
    // Either model signal rebuilds the list, because an edit can move or remove cues and a new
    // running cue must leave the candidates.
    connect(m_model, &CueListViewModel::cuesChanged, this, &ReplaceCuePickerView::refresh);
    connect(m_model, &CueListViewModel::currentCueIndexChanged, this, &ReplaceCuePickerView::refresh);
    refresh();
}

// A linear search by id, so a position stays right after reordering; a cue that has gone yields
// nullopt.
std::optional<qsizetype> ReplaceCuePickerView::positionOf(const QUuid &cueID) const
{
    const QList<Cue> &cues = m_model->cues();
    for (qsizetype i = 0; i < cues.size(); ++i)
        if (cues.at(i).id == cueID)
            return i;
    return std::nullopt;
}

void ReplaceCuePickerView::refresh()
{
    const QList<Cue> &cues = m_model->cues();
    const std::optional<qsizetype> target = positionOf(m_target);
    // The last known position is kept, so the texts still name a position after the target has
    // been removed.
    if (target)
        m_lastTargetPosition = *target;
    const QString position = QString::number(m_lastTargetPosition + 1);
    m_subtitle->setText(QStringLiteral("Select which cue should replace position ") + position);
    m_currentCaption->setText(QStringLiteral("Current Cue at Position ") + position + QLatin1Char(':'));
    if (target) {
        m_targetTitle->setText(shownLine(cues.at(*target).title));
        m_targetDuration->setText(formatTime(cues.at(*target).duration));
    } else {
        m_targetTitle->setText(QStringLiteral("This cue is no longer in the show"));
        m_targetDuration->clear();
    }

    const std::optional<qsizetype> running = m_model->currentCueIndex();
    // Without the blocker, clear() would fire the selection handler, reset m_selected before the
    // loop could look for it, and clear the failure line.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    bool choiceOnOffer = false;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue &cue = cues.at(i);
        // Skipped cues leave gaps in the numbering, since numbers stay each cue's position in the
        // full list: with cue 2 the target, the list shows #1, #3 and so on.
        if (cue.id == m_target || (running && *running == i))
            continue;
        auto *item = new QListWidgetItem(cue.title, m_list);
        item->setData(cueIDRole, cue.id);
        item->setData(numberRole, qlonglong(i + 1));
        item->setData(durationRole, formatTime(cue.duration));
        item->setData(mediaRole, cue.mediaName);
        if (m_selected && *m_selected == cue.id) {
            // Current as well as ticked, so that the arrow keys go on from the choice.
            m_list->setCurrentItem(item);
            choiceOnOffer = true;
        }
    }
    // A choice that has gone, or that went on air, is no longer on offer.
    if (!choiceOnOffer)
        m_selected.reset();
    // The same rule as in the selection handler, applied after the rebuild.
    m_replace->setEnabled(target && m_selected);
}

// Each candidate's 1-based position, in list order.
QList<qsizetype> ReplaceCuePickerView::candidateNumbers() const
{
    QList<qsizetype> numbers;
    for (int row = 0; row < m_list->count(); ++row)
        numbers.append(m_list->item(row)->data(numberRole).toLongLong());
    return numbers;
}

// index is a 0-based position in the full cue list, so it is matched against the stored 1-based
// number. Making the item current fires the selection handler, which updates the choice. A
// position with no candidate, such as the target's, changes nothing.
void ReplaceCuePickerView::selectCandidate(qsizetype index)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (item->data(numberRole).toLongLong() == index + 1) {
            m_list->setCurrentItem(item);
            return;
        }
    }
}

QString ReplaceCuePickerView::targetTitleText() const
{
    return m_targetTitle->text();
}

QString ReplaceCuePickerView::failureText() const
{
    return m_failure->text();
}

void ReplaceCuePickerView::replace()
{
    // Both positions are resolved again at click time, because the model may have changed since
    // the list was built; they are 0-based indexes into the model's cues.
    const std::optional<qsizetype> target = positionOf(m_target);
    const std::optional<qsizetype> choice = m_selected ? positionOf(*m_selected) : std::nullopt;
    if (!target || !choice || !onReplace)
        return;
    if (!onReplace(*target, *choice)) {
        // The message stays until the next selection change clears it.
        m_failure->setText(QStringLiteral("The cue was not replaced: the show refused the exchange."));
    }
}

void ReplaceCuePickerView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Return is consumed even when Replace is disabled, so QDialog's default-button
            // handling never acts on it.
            if (m_replace->isEnabled())
                replace();
            return;
        }
    }
    // Escape rejects, as Cancel does.
    QDialog::keyPressEvent(event);
}
