// The Stream Deck card of the device settings sheet: the on/off switch, the connection state and model, the
// notice shown when the deck may not be opened, and the key mapping section of a connected deck.
#pragma once

#include <QFrame>
#include <QPointer>

class CueListViewModel;
class QLabel;
class QPushButton;
class StreamDeckKeyMappingView;
class StreamDeckManager;
class ToggleSwitch;

// Keeps no state of its own: it follows the manager's published state in place and writes every control
// straight to the manager.
class StreamDeckSettingsView : public QFrame {
    Q_OBJECT
public:
    StreamDeckSettingsView(StreamDeckManager *streamDeckManager, CueListViewModel *viewModel,
                           QWidget *parent = nullptr);
    ~StreamDeckSettingsView() override;

    ToggleSwitch *enabledSwitch() const { return m_enabledSwitch; }
    QWidget *statusRow() const { return m_statusRow; }
    QLabel *statusText() const { return m_statusText; }
    QWidget *disabledHint() const { return m_disabledHint; }
    QWidget *permissionNotice() const { return m_permissionNotice; }
    QLabel *permissionText() const { return m_permissionText; }
    QPushButton *openSettingsButton() const { return m_openSettingsButton; }
    QPushButton *retryButton() const { return m_retryButton; }
    QWidget *disconnectedHint() const { return m_disconnectedHint; }
    QLabel *serialText() const { return m_serialText; }
    // Present while a deck with a known model is connected.
    StreamDeckKeyMappingView *keyMapping() const { return m_keyMapping; }

private:
    void refresh();
    void retranslate();

    QPointer<StreamDeckManager> m_manager;
    QPointer<CueListViewModel> m_viewModel;

    ToggleSwitch *m_enabledSwitch = nullptr;
    QLabel *m_activeLabel = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QWidget *m_disabledHint = nullptr;
    QLabel *m_disabledText = nullptr;
    QWidget *m_permissionNotice = nullptr;
    QLabel *m_permissionTitle = nullptr;
    QLabel *m_permissionText = nullptr;
    QPushButton *m_openSettingsButton = nullptr;
    QPushButton *m_retryButton = nullptr;
    QWidget *m_disconnectedHint = nullptr;
    QLabel *m_disconnectedText = nullptr;
    QLabel *m_supportedText = nullptr;
    QLabel *m_serialText = nullptr;
    // Built for the connected model; replaced only when the model changes.
    StreamDeckKeyMappingView *m_keyMapping = nullptr;
};
