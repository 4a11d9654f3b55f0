// The red button label shared by the transport bar's STOP and the toolbar's end-of-webinar button.
#pragma once

#include <QList>

class QFrame;
class QWidget;

// The items in a row, white on a rounded rectangle filled red at 85 %. The frame lets mouse events through so
// the button it sits in receives the click.
QFrame *redPillLabel(const QList<QWidget *> &items, int spacing, int horizontalPadding, int verticalPadding);
