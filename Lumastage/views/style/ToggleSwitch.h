// An on/off switch drawn as a rounded track with a round knob, for settings that take effect at once.
#pragma once

#include <QAbstractButton>

// Checkable; toggled by a click or the space bar like any button. Only clicked() (the user's change) should
// write back: setChecked under a QSignalBlocker is the way to show a stored value.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
