// Answers the program's modal dialogs in a test: presses the named button of each new modal, in order.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class ModalAnswerer {
public:
    // One button text per expected dialog, pressed in order; "&&" in a button counts as "&".
    explicit ModalAnswerer(QStringList buttons);

    // Title and message (text + informative text) of every dialog seen, in order.
    const QStringList &seenTexts() const { return m_seen; }
    // The same as the operator reads them on screen, markup rendered where the box renders it.
    const QStringList &renderedTexts() const { return m_rendered; }
    // Every button text of every dialog seen, in order.
    const QList<QStringList> &seenButtons() const { return m_buttons; }
    qsizetype remaining() const { return m_answers.size(); }

private:
    void poll();

    QStringList m_answers;
    QStringList m_seen;
    QStringList m_rendered;
    QList<QStringList> m_buttons;
    QList<QPointer<QWidget>> m_handled;
    QTimer m_timer;
};
