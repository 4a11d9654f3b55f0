// A segmented control: a row of options of which one is chosen, drawn as one rounded bar with the chosen
// segment raised (the cue type and the like).
#pragma once

#include <QStringList>
#include <QWidget>

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(const QStringList &options, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    // Shows the option as chosen without a signal (-1: none).
    void setCurrentIndex(int index);
    const QStringList &options() const { return m_options; }
    // The segment under a point of the widget, or -1.
    int segmentAt(const QPoint &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The operator chose the option (a click, or the arrow keys while focused); also when it was chosen.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF segmentRect(int index) const;

    QStringList m_options;
    int m_current = -1;
};
