// A label that shows one symbol of the icon table in one colour, redrawn only when name or colour change.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString &symbolName, double fontSize, const QColor &color, QWidget *parent = nullptr);

    void setSymbol(const QString &symbolName, const QColor &color);
    const QString &symbolName() const { return m_symbolName; }

private:
    void redraw();

    QString m_symbolName;
    // The symbol is drawn as tall as text of this size would be.
    double m_fontSize = 10;
    QColor m_color;
};
