// One row of the looping-media panel: the fields and buttons of one loop entry, matched to it by its id and
// updated in place, so a field keeps its focus and cursor while other rows come and go.
#pragma once

#include "model/Device.h"
#include "model/LoopItem.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class CueListViewModel;
class PaintedButton;
class QComboBox;
class QLineEdit;
class QMenu;
class RoundedPanel;

class LoopItemRow : public QWidget {
    Q_OBJECT
public:
    // The panel's operations, each given the row's entry id; the panel finds the entry's position itself.
    struct Actions {
        std::function<void(const QUuid &)> start;
        std::function<void(const QUuid &)> stop;
        std::function<void(const QUuid &)> remove;
        std::function<void(const QUuid &)> loadMediaList;
        std::function<void(const QUuid &)> browse;
    };

    // The model must outlive the row.
    LoopItemRow(CueListViewModel *model, const QUuid &id, Actions actions, QWidget *parent = nullptr);

    const QUuid &id() const { return m_id; }
    // Shows the entry; text that already reads the same is left alone, so typing is never disturbed.
    void update(const LoopItem &item, const QList<Device> &playoutDevices, bool hasClipList);
    bool isRunning() const { return m_running; }

    // The clip menu of the entry's device: one item per clip, each writing its name into the entry.
    QMenu *buildClipMenu(QWidget *parent = nullptr) const;

    QLineEdit *nameField() const { return m_name; }
    QComboBox *devicePicker() const { return m_device; }
    QLineEdit *channelField() const { return m_channel; }
    QLineEdit *layerField() const { return m_layer; }
    QLineEdit *clipField() const { return m_clip; }
    PaintedButton *clipMenuButton() const { return m_clipMenuButton; }
    PaintedButton *loadButton() const { return m_loadButton; }
    PaintedButton *browseButton() const { return m_browseButton; }
    PaintedButton *startStopButton() const { return m_startStop; }
    PaintedButton *deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Replaces one field of the entry with this row's id; nothing when the entry is gone.
    void write(const std::function<void(LoopItem &)> &change) const;
    void writeNumber(QLineEdit *field, qint64 LoopItem::*member) const;
    void showNumber(QLineEdit *field, qint64 value);

    CueListViewModel *m_model = nullptr;
    QUuid m_id;
    Actions m_actions;
    std::optional<QUuid> m_deviceID;
    // The devices the picker lists, so it is filled again only when they change.
    QList<QPair<QUuid, QString>> m_pickerDevices;
    bool m_running = false;
    QWidget *m_dot = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_device = nullptr;
    QLineEdit *m_channel = nullptr;
    QLineEdit *m_layer = nullptr;
    QLineEdit *m_clip = nullptr;
    PaintedButton *m_clipMenuButton = nullptr;
    PaintedButton *m_loadButton = nullptr;
    PaintedButton *m_browseButton = nullptr;
    PaintedButton *m_startStop = nullptr;
    PaintedButton *m_delete = nullptr;
};
