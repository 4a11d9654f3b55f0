// The start screen: a new show, a show file, the autosave, or one of the recent projects.
#pragma once

#include "ShellDocuments.h"

#include <QWidget>
#include <functional>

class AppLanguage;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Closes itself through closeRequested() once a show is in the model. Texts follow the interface language;
// dates are Dutch in both languages.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    WelcomeView(ShellDocuments &documents, AppLanguage &appLanguage, QWidget *parent = nullptr);

    // Tests replace the open panel: it is handed a callback that takes the chosen file.
    using FileChooser = std::function<void(QWidget *parent, std::function<void(const QUrl &)> chosen)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    QPushButton *newProjectCard() const { return m_newCard; }
    QPushButton *openProjectCard() const { return m_openCard; }
    // Hidden while no autosave file exists.
    QPushButton *restoreCard() const { return m_restoreCard; }
    QList<QPushButton *> recentRows() const { return m_recentRows; }
    // The short message under the cards (a failed restore); empty when there is none.
    QString message() const;

    // Both return at once; the screen asks to close once the show is in the model.
    void openChosenFile(const QUrl &url);
    void openRecent(const RecentProject &project);

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *makeCard(const QString &symbol, const QColor &colour);
    void setCardTexts(QPushButton *card, const QString &title, const QString &subtitle);
    void retranslate();
    void refreshRestoreCard();
    void fillRecentList();
    void chooseFile();
    // One open at a time, read in the background while the screen is disabled: a second click cannot put
    // another show over the first. `then` runs unless this screen is gone.
    void startOpen(const std::function<void(ShellDocuments::OpenDone)> &open, ShellDocuments::OpenDone then);
    // Opens the file as the show, then runs `opened`; when that fails, says why.
    void openOrExplain(const QUrl &url, std::function<void()> opened);
    void restore();

    ShellDocuments &m_documents;
    AppLanguage &m_appLanguage;
    FileChooser m_fileChooser;
    bool m_recentLoaded = false;
    bool m_opening = false;
    QList<RecentProject> m_recentProjects;

    QPushButton *m_newCard = nullptr;
    QPushButton *m_openCard = nullptr;
    QPushButton *m_restoreCard = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_recentHeading = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QPushButton *> m_recentRows;
};
