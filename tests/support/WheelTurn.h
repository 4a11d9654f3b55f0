// The mouse wheel as the window system turns it over a form: the window finds the widget under the pointer,
// and the application hands the turn on to its parents and gives focus as for a real wheel.
#pragma once

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <gtest/gtest.h>

// One notch (120 eighths of a degree; negative turns down, towards the end of the form) over the middle of
// widget, which must be shown in its window.
inline void turnWheel(QWidget *widget, int angle = -120)
{
    QWidget *window = widget->window();
    const QPoint middle = widget->rect().center();
    const QPointF inWindow = widget->mapTo(window, middle);
    // A turn that lands on another widget (a form not laid out yet, a control scrolled out of sight) would
    // prove nothing about this one.
    QWidget *under = window->childAt(inWindow.toPoint());
    EXPECT_TRUE(under == widget || widget->isAncestorOf(under)) << "the pointer is over the widget";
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

// Turns the wheel over each control of a scrolling form, once while the form has the focus and once while the
// control has it (as after a pick): the form scrolls, the control takes no focus it did not have and stays
// the same widget, and unchanged() checks that nothing was changed or stored. The form takes the focus back
// before that check, as a field stores what it holds once the focus leaves it. Callers wrap this in
// ASSERT_NO_FATAL_FAILURE, so a rebuilt control ends the test.
inline void turnWheelOverEach(QScrollArea *form, const QList<QWidget *> &controls,
                              const std::function<void()> &unchanged)
{
    QScrollBar *bar = form->verticalScrollBar();
    for (const QPointer<QWidget> &control : QList<QPointer<QWidget>>(controls.begin(), controls.end())) {
        for (const bool focused : {false, true}) {
            // A control is rebuilt only when what it shows changed under it.
            ASSERT_TRUE(control) << "the wheel rebuilt the form";
            SCOPED_TRACE(QStringLiteral("%1 %2, %3")
                             .arg(QString::fromLatin1(control->metaObject()->className()),
                                  control->objectName(), focused ? "focused" : "unfocused")
                             .toStdString());
            form->ensureWidgetVisible(control);
            if (focused)
                control->setFocus(Qt::MouseFocusReason);
            else
                form->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            const int scrolled = bar->value();
            turnWheel(control.data(), scrolled < bar->maximum() ? -120 : 120);
            EXPECT_NE(bar->value(), scrolled) << "the form scrolled";
            if (!focused) {
                EXPECT_FALSE(control->hasFocus()) << "the wheel gave the control the focus";
            }
            form->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            unchanged();
        }
    }
}
