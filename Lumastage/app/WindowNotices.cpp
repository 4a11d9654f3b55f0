/*
 * Keeps a band of notice lines in a vertical layout, with one label per key. setNotice adds or
 * removes a key's label, and the band is shown only while at least one label remains.
 */
#include "WindowNotices.h"

#include "ShellStyle.h"
#include "views/style/AppFont.h"

#include <QLabel>
#include <QVBoxLayout>

WindowNotices::WindowNotices(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("windowNotices"));
    // A plain QWidget paints no stylesheet background without this attribute; the id selector
    // keeps the tint off the labels.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#windowNotices { background: %1; }").arg(ShellStyle::css(ShellStyle::orange, 0.15)));
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(16, 6, 16, 6);
    m_lines->setSpacing(2);
    hide();
}

void WindowNotices::setNotice(const QString &key, const std::optional<QString> &text)
{
    QLabel *label = m_labels.value(key);
    if (!text) {
        if (label) {
            m_labels.remove(key);
            delete label;
        }
        setVisible(!m_labels.isEmpty());
        return;
    }
    // An existing line is kept as it is, even when the new text differs.
    if (label)
        return;
    label = new QLabel(*text);
    label->setObjectName(key);
    // The reasons come from the system and from paths the user chose: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appFont(12, QFont::DemiBold));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::css(ShellStyle::orange)));
    m_lines->addWidget(label);
    m_labels.insert(key, label);
    show();
}

QStringList WindowNotices::texts() const
{
    QStringList shown;
    // Reading from the layout rather than the hash returns the lines in the order they were added.
    for (int i = 0; i < m_lines->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(m_lines->itemAt(i)->widget()))
            shown.append(label->text());
    }
    return shown;
}
