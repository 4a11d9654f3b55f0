// The reload button of a server list: "TLS" for templates or the bare arrow for media, with a small spinner
// in place of its face while the hub loads a list of that kind.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>

class ListRefreshButton : public QPushButton {
    Q_OBJECT
public:
    // text may be empty (the arrow alone); colour tints the face and, at 10 %, its box.
    ListRefreshButton(const QString &text, const QColor &colour, QWidget *parent = nullptr);

    // Shows the spinner instead of the face; the button keeps its size either way.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
    QIcon m_icon;
    bool m_loading = false;
    // Turns the spinner only while it shows.
    QTimer m_spin;
    int m_angle = 0;
};
