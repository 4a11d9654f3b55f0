// A plain container that paints a rounded rectangle (fill and border) behind its children: the background of
// a loop row, a field or a search box, drawn without a style sheet.
#pragma once

#include <QColor>
#include <QWidget>

class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget *parent = nullptr) : QWidget(parent) {}

    // Repaints only when something changed, so an update in place costs nothing when the look stays.
    void setLook(const QColor &fill, const QColor &border, double radius = 4, double borderWidth = 1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_border = Qt::transparent;
    double m_radius = 4;
    double m_borderWidth = 1;
};
