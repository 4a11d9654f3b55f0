/*
 * A 5 ms timer polls for the active modal widget. Each visible modal not handled before takes the
 * next queued button text. For a message box it records the raw and rendered message texts; for
 * any other modal it records the window title. It also records every button's text with mnemonic
 * ampersands removed, then clicks the match or closes the modal when no button matches.
 */
#include "ModalAnswerer.h"
#include "support/RenderedText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer(QStringList buttons) : m_answers(std::move(buttons))
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // QPointer entries turn null once their dialog is deleted, so a later modal never matches a
    // dead one.
    for (const QPointer<QWidget> &handled : m_handled) {
        if (handled == modal)
            return;
    }
    // Once the answers run out, a new modal is left alone and is not recorded.
    if (m_answers.isEmpty())
        return;
    m_handled.append(modal);
    QStringList texts;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_seen.append(box->text() + QStringLiteral("|") + box->informativeText());
        const MessageBoxLabels labels = messageBoxLabels(box);
        m_rendered.append((labels.text ? renderedText(labels.text) : QString()) + QStringLiteral("|") +
                          (labels.informative ? renderedText(labels.informative) : QString()));
    } else {
        m_seen.append(modal->windowTitle());
    }
    QAbstractButton *target = nullptr;
    const QString wanted = m_answers.takeFirst();
    for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
        // Mnemonic markers are not part of what the operator reads.
        QString text = button->text();
        // Each "&&" is first swapped for \x01 so that removing the single ampersands keeps a
        // literal one, which is then put back.
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        texts.append(text);
        if (text == wanted)
            target = button;
    }
    m_buttons.append(texts);
    if (target)
        target->click();
    else
        modal->close();
}
