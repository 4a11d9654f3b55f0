// A box painted in one colour with rounded corners: a status dot, or the background of a badge whose colour
// follows a state.
#pragma once

#include <QColor>
#include <QWidget>

// Painted rather than styled: a new colour repaints the box alone, where a new style sheet would polish the
// widget and everything in it again.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    // A box of the given corner radius; a fixed square of side 2 * radius makes a dot.
    explicit TintedBox(double radius, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius = 0;
    QColor m_colour = Qt::transparent;
};
