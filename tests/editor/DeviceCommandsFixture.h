// The editor fixture with the device commands section at hand: a form on a cue, the operator's picks and
// clicks on a row's widgets, and the cue's commands read back from the show.
#pragma once

#include "../devices/DeviceCommands.h"
#include "EditorFixture.h"
#include "views/editor/DeviceCommandParameters.h"
#include "views/editor/DeviceCommandRow.h"
#include "views/editor/DeviceCommandsSection.h"
#include "views/editor/EditorControls.h"
#include "views/editor/TaggedPicker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iostream>

class DeviceCommandsFixture : public EditorFixture {
protected:
    // The captured output holds gtest's own failure lines too: shown when something failed.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // A Spreektijd cue with the commands, opened in the form.
    DeviceCommandsSection &openCommands(const QList<DeviceCommand> &commands = {})
    {
        Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
        cue.deviceCommands = commands;
        cueID = cue.id;
        openForm(cue);
        return *form->section<DeviceCommandsSection>();
    }
    DeviceCommandsSection &section() const { return *form->section<DeviceCommandsSection>(); }

    QList<DeviceCommand> commands() const { return showCue(cueID).deviceCommands; }
    DeviceCommand command(int index) const { return commands().at(index); }
    DeviceCommandRow *rowAt(int index) const { return section().row(command(index).id); }
    DeviceCommandParameters *lineAt(int index) const { return rowAt(index)->parameters(); }

    // The operator picks the item with the text, as a click in the open pop-up does.
    static void choose(QComboBox *picker, const QString &text)
    {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString() << " is not offered";
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    static QStringList items(const QComboBox *picker)
    {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i)
            texts.append(picker->itemText(i));
        return texts;
    }
    // What a picker shows: its item, or its dimmed placeholder while no item is chosen.
    static QString shown(const QComboBox *picker)
    {
        return picker->currentIndex() < 0
                   ? QStringLiteral("(") + picker->placeholderText() + QStringLiteral(")")
                   : picker->currentText();
    }
    static QStringList actionTexts(const QList<DeviceCommandAction> &actions)
    {
        QStringList texts;
        for (DeviceCommandAction action : actions)
            texts.append(toString(action));
        return texts;
    }
    // The fixed texts of a parameter line, leading to trailing.
    static QStringList labels(const QWidget *line)
    {
        QStringList texts;
        for (const QLabel *label : line->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            texts.append(label->text());
        return texts;
    }

    // Lets rows deleted later go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QUuid cueID;
};
