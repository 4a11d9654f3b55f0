/*
 * Wraps the given widgets in a horizontal row inside a frame filled with red at 85 % and rounded
 * by 3 px, and its style sheet turns any QLabel inside white. Adding the items to the layout makes
 * the frame their parent, and the frame is returned without a parent.
 */
#include "RedPillLabel.h"

#include "views/style/NamedColor.h"

#include <QFrame>
#include <QHBoxLayout>

QFrame *redPillLabel(const QList<QWidget *> &items, int spacing, int horizontalPadding, int verticalPadding)
{
    auto *pill = new QFrame;
    pill->setObjectName(QStringLiteral("redPill"));
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill->setStyleSheet(
        QStringLiteral("#redPill { background: %1; border-radius: 3px; } #redPill QLabel { color: white; }")
            .arg(namedColor(NamedColor::red, 0.85).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    for (QWidget *item : items)
        row->addWidget(item, 0, Qt::AlignVCenter);
    return pill;
}
