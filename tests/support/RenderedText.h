// What the operator reads in a label, tooltip or message box: Qt renders a text as rich text when its format
// says so or, left to guess, when the text might be markup. Tests compare this with the literal text handed
// in.
#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

inline QString renderedText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString renderedText(const QLabel *label)
{
    return renderedText(label->text(), label->textFormat());
}

// The labels a message box shows its text and its informative text in; null where the box has no such label.
struct MessageBoxLabels {
    const QLabel *text = nullptr;
    const QLabel *informative = nullptr;
};

inline MessageBoxLabels messageBoxLabels(const QMessageBox *box)
{
    return {box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")),
            box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))};
}

// Hovers the widget at a point as the window system would and returns the tooltip Qt shows for it, or null.
inline QLabel *shownToolTip(QWidget *widget, QPoint at)
{
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &hover);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return qobject_cast<QLabel *>(window);
    }
    return nullptr;
}

inline QLabel *shownToolTip(QWidget *widget)
{
    return shownToolTip(widget, widget->rect().center());
}

// Names with markup as a server, feed or show file may hold them. The image is a small file of the test's
// own, so code that still reads markup loads it (and the name reads as an object mark) instead of hanging.
class MarkupTexts {
public:
    MarkupTexts()
    {
        QImage dot(2, 2, QImage::Format_RGB32);
        dot.fill(Qt::red);
        dot.save(m_folder.filePath(QStringLiteral("dot.png")));
    }

    QStringList all() const
    {
        const QString image = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("dot.png"))).toString();
        return {QStringLiteral("<img src=\"") + image + QStringLiteral("\">"),
                QStringLiteral("<a href=\"x\">x</a>"), QStringLiteral("<b>bold</b>"),
                QStringLiteral("two  <i>spaces</i>\nand a line")};
    }

private:
    QTemporaryDir m_folder;
};
