// What the tests of the countdown and media item sections share: finding their controls, typing and picking
// as the operator does, and reading back the JSON that an AMCP line carries.
#pragma once

#include "EditorFixture.h"
#include "support/TypeInto.h"
#include "views/editor/CountdownSection.h"
#include "views/editor/EditorControls.h"
#include "views/editor/MediaItemRow.h"
#include "views/editor/MediaItemsSection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

// Puts text into the field in one edit, as a paste does (textEdited once); for text that keys cannot type.
inline void pasteInto(QLineEdit *field, const QString &text)
{
    field->setText(text);
    emit field->textEdited(text);
}

// Types text at the end of what the field holds.
inline void appendInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, text);
}

// Shows the form as the active window, so that focus can be checked.
inline void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// The operator's choice of an entry of a pop-up.
inline void choose(QComboBox *picker, int index)
{
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

inline void chooseDevice(DevicePicker *picker, const QUuid &deviceID)
{
    for (int i = 0; i < picker->count(); ++i) {
        if (picker->deviceAt(i) == deviceID) {
            choose(picker, i);
            return;
        }
    }
    ADD_FAILURE() << "device not offered";
}

// The JSON object of an AMCP line's last argument ("{...}" in quotes), unescaped as the server does.
inline QJsonObject lastArgumentJson(const QString &line)
{
    const qsizetype open = line.lastIndexOf(QStringLiteral(" \"{"));
    EXPECT_GE(open, 0) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QLatin1Char('"'))) << line.toStdString();
    QString argument;
    for (qsizetype i = open + 2; i < line.size() - 1; ++i) {
        if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size() - 1) {
            ++i;
            argument.append(line.at(i) == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : line.at(i));
            continue;
        }
        argument.append(line.at(i));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(argument.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << argument.toStdString();
    return document.object();
}
