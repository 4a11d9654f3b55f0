// The device, channel and layer that new clips of a playlist inherit: the cue's own, copied into each clip
// when it is made.
#pragma once

#include "EditorSection.h"

class DevicePicker;
class IntegerField;

class PlaylistDefaultDeviceSection : public EditorSection {
    Q_OBJECT
public:
    explicit PlaylistDefaultDeviceSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;

    DevicePicker *devicePicker() const { return m_device; }
    IntegerField *channelField() const { return m_channel; }
    IntegerField *layerField() const { return m_layer; }

private:
    DevicePicker *m_device = nullptr;
    IntegerField *m_channel = nullptr;
    IntegerField *m_layer = nullptr;
};
