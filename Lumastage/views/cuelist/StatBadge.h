// A small figure of the overview's statistics bar: a symbol, a caption in capitals and a value.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

class StatBadge : public QWidget {
    Q_OBJECT
public:
    StatBadge(const QString &icon, const QString &label, const QColor &color, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString label() const;
    QString value() const;

private:
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
};
