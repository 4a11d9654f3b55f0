// The small turning arc that stands in for a button while its work runs.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    SmallSpinner(int diameter, const QColor &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // It turns only while shown, so a hidden spinner costs nothing.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    QTimer m_turn;
    int m_angle = 0;
};
