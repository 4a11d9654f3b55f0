// The smallest activity indicator: an arc turning while it is shown.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// Turns only while visible, so a hidden one costs nothing.
class ActivitySpinner : public QWidget {
public:
    explicit ActivitySpinner(const QColor &color, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};
