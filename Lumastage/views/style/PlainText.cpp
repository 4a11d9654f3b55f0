/*
 * Builds tooltips and message-box texts that show outside text literally; setAlertText turns each
 * label the box holds plain, links dead, through makePlain.
 */
#include "PlainText.h"

#include <QLabel>
#include <QMessageBox>

namespace {

void makePlain(QLabel *label)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(label->textInteractionFlags() &
                                   ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
}

} // namespace

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Escaping turns markup into visible characters; white-space:pre keeps line breaks and runs of
    // spaces, unwrapped.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setAlertText(QMessageBox *box, const QString &text, const QString &informativeText)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // The labels are found by object name; a null from findChild leaves that label unchanged.
    makePlain(box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")));
    if (informativeText.isEmpty()) {
        box->setInformativeText(QString());
        return;
    }
    // The box makes its informative label on the first text it gets; a dash is plain by any guess.
    box->setInformativeText(QStringLiteral("-"));
    makePlain(box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")));
    box->setInformativeText(informativeText);
}
