// How the mouse wheel reaches the value controls of the program's scrolling forms (the cue editor, the
// settings sheet, panels and sheets).
#pragma once

#include <QObject>

// One filter on the application: a wheel turned over a picker, slider, spin box or date field that sits in a
// scrolling area scrolls that area and never changes the control, focused or not, so that scrolling through a
// form cannot change the show or a device behind the operator's back. Values change by click, keys and
// typing; the wheel gives these controls no focus either. An open pop-up list is a window of its own and
// scrolls as usual; a control outside any scrolling area keeps the wheel.
class FormWheelRule : public QObject {
    Q_OBJECT
public:
    // Puts the rule on the running QApplication, once however often it is called. The program calls it with
    // its look, and the forms call it as they are built, so that a form built on its own obeys it too.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
