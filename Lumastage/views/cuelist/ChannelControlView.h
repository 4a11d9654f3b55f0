// The channel control tab: stops or clears one layer, or clears a whole channel, of a playout server by hand,
// for what a show left on air.
#pragma once

#include "engine/CueListViewModel.h"

#include <QList>
#include <QUuid>
#include <QWidget>
#include <optional>

class PaintedButton;
class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;

class ChannelControlView : public QWidget {
    Q_OBJECT
public:
    // The model must outlive the view. The first server of the list is chosen; channel 1, layer 10.
    explicit ChannelControlView(CueListViewModel *viewModel, QWidget *parent = nullptr);

    const std::optional<QUuid> &selectedDeviceID() const { return m_selectedDeviceID; }
    void setSelectedDeviceID(const std::optional<QUuid> &id);
    qint64 channel() const { return m_channel; }
    qint64 layer() const { return m_layer; }
    // False without a selection or while the hub does not report the selected device's link up.
    bool isConnected() const;

    void stopLayer();
    void clearLayer();
    void clearChannel();

    // The device segments: "– Geen –" first, then one per playout server, each checkable.
    QList<QAbstractButton *> deviceButtons() const;
    QLabel *statusLabel() const { return m_statusText; }
    QLineEdit *channelField() const { return m_channelField; }
    QLineEdit *layerField() const { return m_layerField; }
    PaintedButton *stopButton() const { return m_stop; }
    PaintedButton *clearButton() const { return m_clear; }
    PaintedButton *clearChannelButton() const { return m_clearChannel; }

private:
    void rebuildDeviceButtons();
    void refresh();
    // Reads the field when editing finished; text that is not a whole number shows the number again.
    void commitNumber(QLineEdit *field, qint64 &value);

    CueListViewModel *m_model = nullptr;
    std::optional<QUuid> m_selectedDeviceID;
    qint64 m_channel = 1;
    qint64 m_layer = 10;
    QButtonGroup *m_deviceGroup = nullptr;
    QHBoxLayout *m_deviceRow = nullptr;
    QList<std::optional<QUuid>> m_buttonDevices;
    QWidget *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QLineEdit *m_channelField = nullptr;
    QLineEdit *m_layerField = nullptr;
    PaintedButton *m_stop = nullptr;
    PaintedButton *m_clear = nullptr;
    PaintedButton *m_clearChannel = nullptr;
};
