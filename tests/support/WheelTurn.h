// The mouse wheel as the window system turns it over a form: the window finds the widget under the pointer,
// and the application hands the turn on to its parents and gives focus as for a real wheel.
#pragma once

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// One notch (120 eighths of a degree; negative turns down, towards the end of the form) over the middle of
// widget, which must be shown in its window.
inline void turnWheel(QWidget *widget, int angle = -120)
{
    QWidget *window = widget->window();
    const QPoint middle = widget->rect().center();
    const QPointF inWindow = widget->mapTo(window, middle);
    QWheelEvent wheel(inWindow, widget->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::sendEvent(window->windowHandle(), &wheel);
}

// The pickers, sliders, spin boxes and date fields of form the operator can see now (scroll bars are none of
// them).
inline QList<QWidget *> shownValueControls(QWidget *form)
{
    QList<QWidget *> controls;
    for (QWidget *child : form->findChildren<QWidget *>()) {
        const bool valueControl =
            qobject_cast<QComboBox *>(child) || qobject_cast<QAbstractSpinBox *>(child) ||
            (qobject_cast<QAbstractSlider *>(child) && !qobject_cast<QScrollBar *>(child));
        if (valueControl && child->isVisibleTo(form))
            controls.append(child);
    }
    return controls;
}
