// A button that paints its own face from the palette and the symbol table: an optional plate (rounded
// rectangle or circle) behind a symbol, a title and an optional subtitle. No style sheet is involved, so a
// long list of rows that carry such buttons stays cheap to lay out and draw.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Plate { none, rounded, circle };

    struct Look {
        QString symbol;
        // Side of the square the symbol is drawn in.
        int symbolSize = 12;
        QColor ink = Qt::white;
        QColor fill = Qt::transparent;
        Plate plate = Plate::none;
        double radius = 6;
        QMargins padding;
        QFont titleFont;
        // A second line under the title, at the ink's colour times subtitleOpacity.
        QString subtitle;
        QFont subtitleFont;
        double subtitleOpacity = 0.7;
        int spacing = 6;
        // A soft halo of this colour around the plate; none when transparent.
        QColor glow = Qt::transparent;
        int minimumWidth = 0;
        // Empty: the face's own size.
        QSize fixedSize;
    };

    explicit PaintedButton(const Look &look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    // Repaints and, when the size changes, lays out again.
    void setLook(const Look &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
