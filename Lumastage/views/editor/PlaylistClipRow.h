// The first line of a playlist clip's card: its number, name, duration with "Duur ophalen", device, channel
// and layer, and the buttons that move or delete it. Every edit reaches the clip by its id, so a row acts on
// its own clip wherever the list has moved it.
#pragma once

#include <QUuid>
#include <QWidget>

#include "model/Cue.h"

class CueDetailView;
class DevicePicker;
class IntegerField;
class QLabel;
class QLineEdit;
class QPushButton;
class ActivitySpinner;

class PlaylistClipRow : public QWidget {
    Q_OBJECT
public:
    PlaylistClipRow(CueDetailView *form, const QUuid &clipID, QWidget *parent = nullptr);

    const QUuid &clipID() const { return m_clipID; }
    // Brings the controls in line with the clip at index of the cue (its current position).
    void refresh(const Cue &cue, qsizetype index);

    // The actions of the row's buttons; each does nothing once the clip has gone or cannot move that way.
    void moveUp();
    void moveDown();
    void remove();

    QLabel *badge() const { return m_badge; }
    QLineEdit *nameField() const { return m_name; }
    IntegerField *minutesField() const { return m_minutes; }
    IntegerField *secondsField() const { return m_seconds; }
    QPushButton *fetchButton() const { return m_fetch; }
    ActivitySpinner *spinner() const { return m_spinner; }
    DevicePicker *devicePicker() const { return m_device; }
    IntegerField *channelField() const { return m_channel; }
    IntegerField *layerField() const { return m_layer; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *downButton() const { return m_down; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    // The minutes or seconds field is written when the operator leaves it or presses Return, so a number
    // whose seconds carry into the minutes is not rewritten under the cursor.
    void commitDuration(IntegerField *field);
    void refreshDurationFields(double duration);
    // Moves the clip by offset places when the list allows it; one write.
    void move(int offset);

    CueDetailView *m_form;
    QUuid m_clipID;
    QLabel *m_badge = nullptr;
    QLineEdit *m_name = nullptr;
    IntegerField *m_minutes = nullptr;
    IntegerField *m_seconds = nullptr;
    QPushButton *m_fetch = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    DevicePicker *m_device = nullptr;
    IntegerField *m_channel = nullptr;
    IntegerField *m_layer = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_delete = nullptr;
};
