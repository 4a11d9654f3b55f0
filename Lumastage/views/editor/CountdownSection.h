// A Countdown cue's timer template, background clip, colours, message and presets.
#pragma once

#include "EditorSection.h"

#include <QColor>
#include <optional>

class DevicePicker;
class IntegerField;
class ListRefreshButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class ServerListPicker;

class CountdownSection : public EditorSection {
    Q_OBJECT
public:
    explicit CountdownSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;

    // The colour six hex digits stand for, "#" anywhere and blanks at the ends ignored; none for anything
    // else. It only colours the swatch: the cue keeps and sends the text as typed.
    static std::optional<QColor> colorFromHex(const QString &text);
    // "Video speelt op layer 9, transparante timer op layer 10" for layer 10.
    static QString layerInfoText(qint64 layer);
    // What GO sends, as shown: the background clip's line (only with a clip) and the template's, "<data>"
    // standing for the JSON; names as stored.
    static QStringList amcpLines(const Cue &cue);
    // "45%" for 0.45.
    static QString overlayPercentText(double overlay);

    // Fade in and out: the badge follows only an update the hub reports sent.
    void fadeIn();
    void fadeOut();
    void applyPreset(int minutes);

    DevicePicker *devicePicker() const { return m_device; }
    IntegerField *channelField() const { return m_channel; }
    IntegerField *layerField() const { return m_layer; }
    QLineEdit *templateField() const { return m_template; }
    ServerListPicker *templatePicker() const { return m_templatePicker; }
    ListRefreshButton *reloadTemplatesButton() const { return m_reloadTemplates; }
    QLineEdit *backgroundField() const { return m_background; }
    ServerListPicker *backgroundPicker() const { return m_backgroundPicker; }
    ListRefreshButton *reloadMediaButton() const { return m_reloadMedia; }
    QWidget *layerInfo() const { return m_layerInfo; }
    QLabel *layerInfoLabel() const { return m_layerInfoText; }
    QLineEdit *accentField() const { return m_accent; }
    QColor swatchColour() const { return m_swatchColour; }
    QSlider *overlaySlider() const { return m_overlay; }
    QLabel *overlayLabel() const { return m_overlayText; }
    QLineEdit *messageField() const { return m_message; }
    QPushButton *fadeInButton() const { return m_fadeIn; }
    QPushButton *fadeOutButton() const { return m_fadeOut; }
    QWidget *messageBadge() const { return m_badge; }
    QList<QPushButton *> presetButtons() const { return m_presets; }
    QWidget *amcpPreview() const { return m_preview; }
    QLabel *backgroundLine() const { return m_backgroundLine; }
    QLabel *templateLine() const { return m_templateLine; }
    QPushButton *exportButton() const { return m_export; }

private:
    void edit(const std::function<void(Cue &)> &change);
    // Sends the message (empty: takes it away) and sets the badge when the hub reports it sent.
    void sendMessage(const QString &text, bool visibleAfter);

    DevicePicker *m_device;
    IntegerField *m_channel;
    IntegerField *m_layer;
    QLineEdit *m_template;
    ServerListPicker *m_templatePicker;
    ListRefreshButton *m_reloadTemplates;
    QLineEdit *m_background;
    ServerListPicker *m_backgroundPicker;
    ListRefreshButton *m_reloadMedia;
    QWidget *m_layerInfo;
    QLabel *m_layerInfoText;
    QLineEdit *m_accent;
    QWidget *m_swatch;
    QColor m_swatchColour;
    QSlider *m_overlay;
    QLabel *m_overlayText;
    QLineEdit *m_message;
    QPushButton *m_fadeIn;
    QPushButton *m_fadeOut;
    QWidget *m_badge;
    QList<QPushButton *> m_presets;
    QWidget *m_preview;
    QLabel *m_backgroundLine;
    QLabel *m_templateLine;
    QPushButton *m_export;
};
