// Paints the rows of the show overview and lays out their parts: the group bracket and header, the cue's
// line (number, type, title, planned start, timing, progress, start/stop and expand buttons) and the
// media-item lines under it. Geometry comes from a few fixed fonts, so a row's height costs no text layout.
#pragma once

#include "OverviewCueRow.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <functional>

class QPainter;

// What the view adds to a row's figures when it paints it: the operator's pointer and the row's motions.
struct OverviewRowLook {
    bool selected = false;
    bool hovered = false;
    // 0 at rest, 1 fully pressed.
    double press = 0;
    // The fill's width as drawn now, as a share of the bar.
    double shownFraction = 0;
    // How far the media-item lines are open: 0 shut, 1 open.
    double itemsOpen = 0;
    // The item lines are real widgets over the row (the running cue's, with their buttons): only their
    // background is painted.
    bool itemWidgets = false;
    // The group header's name is being typed in an editor over it.
    bool renaming = false;
};

// The parts of a row, in the coordinates of the rectangle the row was laid out in.
struct OverviewRowGeometry {
    QRect row;
    QRect bracket;
    QRect header;
    QRect line;
    // Inside the line's margins: the number column, the title column and the buttons.
    QRect numberColumn;
    QRect titleColumn;
    QRect titleLine;
    QRect bar;
    QRect button;
    QRect expand;
    QRect items;
    QList<QRect> itemLines;
};

class OverviewRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit OverviewRowDelegate(QObject *parent = nullptr);

    int rowHeight(const OverviewCueRow &row, double itemsOpen) const;
    OverviewRowGeometry geometry(const OverviewCueRow &row, const QRect &rect, double itemsOpen) const;
    // Where the timing text stands on the title line: the part of the row the tick repaints, with the bar.
    QRect timingRect(const OverviewCueRow &row, const OverviewRowGeometry &geometry) const;
    void paintRow(QPainter &painter, const QRect &rect, const OverviewCueRow &row,
                  const OverviewRowLook &look) const;
    // The rename editor stands where the header's name is drawn.
    QRect groupNameRect(const OverviewRowGeometry &geometry) const;

    // "Name — n cues tegelijk"; a group without a name is "Groep".
    static QString groupHeaderText(const QString &groupName, int memberCount);
    // The faces the row draws, for the checks that every symbol is there.
    static QImage typeSymbolImage(const OverviewCueRow &row);
    static QIcon startStopIcon(const OverviewCueRow &row);
    static int itemLineHeight();

    // How many rows were painted since the view was made: a long list paints only the rows on screen.
    int paintedRows() const { return m_paintedRows; }

    // For the model's standard access; the view itself calls paintRow with the look it keeps.
    std::function<OverviewRowLook(const QModelIndex &)> lookFor;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int lineHeight(const OverviewCueRow &row) const;
    int headerHeight() const;
    void paintHeader(QPainter &p, const OverviewRowGeometry &g, const OverviewCueRow &row,
                     bool renaming) const;
    void paintLine(QPainter &p, const OverviewRowGeometry &g, const OverviewCueRow &row,
                   const OverviewRowLook &look) const;
    void paintBar(QPainter &p, const QRect &bar, const OverviewCueRow &row, double shownFraction) const;

    struct Fonts {
        QFont numberActive, number, titleActive, title, summaryActive, summary, clip, planned, timingActive,
            timing, header, hint, unsent;
    } m_fonts;
    mutable int m_paintedRows = 0;
};
