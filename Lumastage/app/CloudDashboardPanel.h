// The content of the toolbar's cloud popover: where the operator sets the web host's address, its secret and
// the remote page's PIN, starts and stops the cloud push, moves the dashboard files and exchanges the rundown
// with the rundown server.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class CueListViewModel;
class QLabel;
class QLineEdit;
class QPushButton;
class RundownServerExchange;
class WebDashboardServer;

// Keeps no settings of its own: every field writes through to the web server on the operator's edits only,
// and follows the server's value (after its rules) otherwise; every button calls the server or the menu
// bridge. Built once with the popover and updated in place.
class CloudDashboardPanel : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        WebDashboardServer *webServer = nullptr;
        CueListViewModel *viewModel = nullptr;
        RundownServerExchange *rundownExchange = nullptr;
    };

    explicit CloudDashboardPanel(Sources sources, QWidget *parent = nullptr);

    // As tall as its wrapped texts need at its fixed width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // For the views' own tests and screenshots.
    QLineEdit *urlField() const { return m_urlField; }
    QLineEdit *secretField() const { return m_secretField; }
    QLineEdit *pinField() const { return m_pinField; }
    QLabel *pinHint() const { return m_pinHint; }
    QWidget *statusLine() const { return m_statusLine; }
    QLabel *statusText() const { return m_statusText; }
    QColor statusDotColor() const;
    QLabel *uploadText() const { return m_uploadText; }
    QLabel *secretNotice() const { return m_secretNotice; }
    QPushButton *downloadButton() const { return m_downloadButton; }
    QPushButton *uploadButton() const { return m_uploadButton; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *pushButton() const { return m_pushButton; }
    QWidget *rundownSpinner() const { return m_rundownSpinner; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshFields();
    void refreshPinHint();
    void refreshStatus();
    void refreshUpload();
    void refreshButtons();
    // A line shown or hidden later changes the height: the popover (or the panel's own window) follows.
    void fitWindow();
    // Writes a field's text through and shows what the server kept of it.
    void fieldEdited(QLineEdit *field, const std::function<void(const QString &)> &write,
                     const std::function<QString()> &read);

    QPointer<WebDashboardServer> m_server;
    QPointer<CueListViewModel> m_viewModel;
    QPointer<RundownServerExchange> m_exchange;
    QLineEdit *m_urlField = nullptr;
    QLineEdit *m_secretField = nullptr;
    QLineEdit *m_pinField = nullptr;
    QLabel *m_pinHint = nullptr;
    // Says that the keychain did not take the secret; it goes when the secret is set again.
    QLabel *m_secretNotice = nullptr;
    QWidget *m_statusLine = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_uploadText = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_pushButton = nullptr;
    QWidget *m_rundownSpinner = nullptr;
};
