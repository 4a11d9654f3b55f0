// Typing into a one-line field as the operator does: select all, then type (an empty text clears it).
#pragma once

#include <QLineEdit>
#include <QTest>

inline void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}
