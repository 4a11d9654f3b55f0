// One media item of a Spreektijd cue: its main line (position, kind, name, template flag, device, channel,
// layer, play, stop, delete), its name line and, for a template, its data editor. The row belongs to the
// item's id and is told its position on every redraw.
#pragma once

#include "model/MediaItem.h"

#include <QUuid>
#include <QWidget>

class CueDetailView;
class DevicePicker;
class IntegerField;
class ItemServerNameRow;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SymbolLabel;
class TemplateDataEditor;

class MediaItemRow : public QWidget {
    Q_OBJECT
public:
    MediaItemRow(CueDetailView *form, const QUuid &itemID, QWidget *parent = nullptr);

    // position counts from 0.
    void refresh(const MediaItem &item, qsizetype position);

    const QUuid &itemID() const { return m_itemID; }
    QLabel *positionLabel() const { return m_position; }
    QLineEdit *nameField() const { return m_name; }
    QCheckBox *templateBox() const { return m_template; }
    DevicePicker *devicePicker() const { return m_device; }
    IntegerField *channelField() const { return m_channel; }
    IntegerField *layerField() const { return m_layer; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *deleteButton() const { return m_delete; }
    ItemServerNameRow *nameLine() const { return m_nameLine; }
    TemplateDataEditor *dataEditor() const { return m_dataEditor; }

private:
    enum class Action { play, stop };
    // Plays or stops the item as the cue holds it now: on its local output when its device is one, else
    // over the device's AMCP link.
    void send(Action action);
    void change(const std::function<void(MediaItem &)> &edit);

    CueDetailView *m_form;
    QUuid m_itemID;
    // The template flag the frame and the kind symbol were last drawn for.
    std::optional<bool> m_drawnAsTemplate;
    QLabel *m_position;
    SymbolLabel *m_kind;
    QLineEdit *m_name;
    QCheckBox *m_template;
    DevicePicker *m_device;
    IntegerField *m_channel;
    IntegerField *m_layer;
    QPushButton *m_play;
    QPushButton *m_stop;
    QPushButton *m_delete;
    ItemServerNameRow *m_nameLine;
    TemplateDataEditor *m_dataEditor;
};
