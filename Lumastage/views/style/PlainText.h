// Text from outside the program (show, cue, media and template names, paths, file contents, server replies,
// system errors) shown as the operator typed or received it: Qt reads a tooltip and a message box's
// informative text as rich text whenever the text might be markup, so a name like <img
// src="file:///dev/zero"> would be loaded instead of shown. Every tooltip and alert of such text is built
// here.
#pragma once

#include <QString>

class QMessageBox;

// The tooltip that shows text literally, on its own lines with its runs of spaces, as wide as a plain-text tip
// of it. Qt has no plain-text tooltip, so the text goes in escaped as the one unwrapped paragraph of a
// rich-text tooltip; an empty text stays empty (no tooltip).
QString plainToolTip(const QString &text);

// Sets an alert's message and informative text as plain text, links never live. Qt 6.4 keeps guessing the
// informative text's format whatever the box's text format, and opens its links in the browser, so the
// informative label is made plain before it ever holds the text.
void setAlertText(QMessageBox *box, const QString &text, const QString &informativeText = QString());
