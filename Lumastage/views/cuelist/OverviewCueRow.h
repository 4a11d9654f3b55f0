// One line of the show overview: number, type, title, planned start, timing, progress and start/stop button.
#pragma once

#include "model/Cue.h"
#include "model/Enums.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class MediaItemControlRow;
class RowLookEffect;

class OverviewCueRow : public QWidget {
    Q_OBJECT
public:
    explicit OverviewCueRow(QWidget *parent = nullptr);

    std::function<void()> onPlay;
    std::function<void()> onStop;
    std::function<bool(const MediaItem &)> onPlayItem;
    std::function<void(const MediaItem &)> onStopItem;
    std::function<void()> onEdit;
    // Called whenever the row changed its look, and with it perhaps its height; the list lays the row out
    // again once the change is complete (settleLayout).
    std::function<void()> onLayoutChanged;

    // Whole seconds of the absolute value as "mm:ss" without an hour field; a value that is not finite is 0.
    static QString formatTime(double seconds);

    void setCue(const Cue &cue);
    const Cue &cue() const { return m_cue; }
    void setIndex(qsizetype index);
    void setState(CueState state, bool isActive);
    void setPlannedTime(const std::optional<QDateTime> &time);
    // What the live cue's commands did not reach ("Niet gestuurd naar ..."); empty hides it.
    void setUnsentText(const QString &text);
    QString unsentText() const;
    // The only set the 0.1 s tick makes: it touches the timing text and the fill.
    void setTiming(double elapsedSeconds, qsizetype currentPlaylistItemIndex);

    CueState state() const { return m_state; }
    bool isActive() const { return m_isActive; }
    bool isOvertime() const;
    double progressFraction() const;
    // Widths of the playlist segments on a bar of the given width; empty for the single track.
    QList<double> segmentWidths(double barWidth) const;
    QString numberText() const;
    QString timingText() const;
    QColor timingColor() const;
    QString plannedText() const;
    QString clipText() const;
    QLabel *typeIcon() const { return m_typeIcon; }
    QToolButton *startStopButton() const { return m_button; }
    QToolButton *expandButton() const { return m_expand; }
    bool mediaItemsVisible() const;
    // The cue's own line opens the editor; the media-item lines below take no click outside their buttons.
    bool takesClickAt(const QPoint &pos) const;
    QList<MediaItemControlRow *> mediaItemRows() const { return m_itemRows; }
    // How often the row took a changed cue; the benchmark and tests check that edits touch one row.
    int updateCount() const { return m_updateCount; }
    // True for 0.15 s after a click on the cue's line.
    bool isPressed() const { return m_isPressed; }
    // How the cue's line is drawn at this moment: its opacity and its scale about its centre.
    double lineOpacity() const;
    double lineScale() const;
    // The fill's width as drawn now, as a share of the bar; it follows progressFraction() in 0.1 s.
    double shownProgressFraction() const { return m_shownFraction; }
    // Whether the row changed its look since it was last laid out by settleLayout.
    bool needsLayoutSettle() const { return m_needsLayoutSettle; }
    // Lays the row's lines out again from their present contents, from the inside out.
    void settleLayout();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    void rebuildItems();
    void refreshTiming();
    void refreshLook();
    void showItems(bool visible);
    void paintLine(QPainter &painter);
    void setFillTarget(double fraction);
    std::optional<MediaItem> itemByID(const QUuid &id) const;

    Cue m_cue;
    qsizetype m_index = 0;
    CueState m_state = CueState::done;
    bool m_isActive = false;
    double m_elapsedSeconds = 0;
    qsizetype m_playlistIndex = 0;
    std::optional<QDateTime> m_plannedTime;
    bool m_isManuallyExpanded = false;
    bool m_isHovered = false;
    bool m_isPressed = false;
    int m_updateCount = 0;
    bool m_needsLayoutSettle = false;
    // 0 at rest, 1 fully pressed; eased between the two whenever isPressed changes.
    double m_pressAmount = 0;
    double m_shownFraction = 0;
    // The timing text's colour as last styled: a style sheet is parsed again on every set.
    QColor m_timingColor;

    QWidget *m_mainLine = nullptr;
    RowLookEffect *m_look = nullptr;
    QVariantAnimation *m_pressAnimation = nullptr;
    QVariantAnimation *m_fillAnimation = nullptr;
    QVariantAnimation *m_itemsAnimation = nullptr;
    // Whether the item lines are (or are becoming) shown, and whether the change under way is the operator's
    // toggle, which opens and closes them in motion.
    bool m_itemsShown = true;
    bool m_animateItems = false;
    QTimer *m_pressTimer = nullptr;
    QWidget *m_numberColumn = nullptr;
    QLabel *m_statusMark = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_typeIcon = nullptr;
    QLabel *m_autoAdvance = nullptr;
    QLabel *m_summaryIcon = nullptr;
    QLabel *m_notesMark = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_clip = nullptr;
    QLabel *m_planned = nullptr;
    QLabel *m_unsent = nullptr;
    QLabel *m_timing = nullptr;
    QWidget *m_bar = nullptr;
    QToolButton *m_button = nullptr;
    QToolButton *m_expand = nullptr;
    QWidget *m_itemsBlock = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QList<MediaItemControlRow *> m_itemRows;
};
