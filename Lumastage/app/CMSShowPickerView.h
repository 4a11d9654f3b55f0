// The sheet in which the operator picks one of the shows the rundown server's CMS script offers, to import it
// as the running order.
#pragma once

#include "CMSShowEntry.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class CMSShowListModel;
class QListView;
class QPushButton;
class QStackedWidget;
class QWidget;

// Shows the rows it is given and reports the choice; it makes no request of its own and never closes itself:
// the main window closes it from both callbacks.
class CMSShowPickerView : public QDialog {
    Q_OBJECT
public:
    // Called by "Importeer" with the chosen id; calls finished when the import it started has gone as far as
    // it waits for. The sheet may be gone by then.
    using SelectAction = std::function<void(const QString &showID, std::function<void()> finished)>;

    CMSShowPickerView(QList<CMSShowEntry> shows, SelectAction onSelect, std::function<void()> onCancel,
                      QWidget *parent = nullptr);

    const std::optional<QString> &selectedID() const { return m_selectedID; }
    bool isLoading() const { return m_isLoading; }

    // For the views' own tests and screenshots.
    QListView *list() const { return m_list; }
    QWidget *emptyState() const { return m_emptyState; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QWidget *loadingIndicator() const { return m_spinner; }
    // The row's second line as shown: the cue count, and the date after "· " when there is one.
    QString detailText(int row) const;

protected:
    // Escape is the cancel button, as it is in every sheet.
    void reject() override;

private:
    void select(int row);
    void importSelected();
    void setLoading(bool loading);
    void refreshImportButton();

    CMSShowListModel *m_shows = nullptr;
    SelectAction m_onSelect;
    std::function<void()> m_onCancel;
    std::optional<QString> m_selectedID;
    bool m_isLoading = false;
    QListView *m_list = nullptr;
    QWidget *m_emptyState = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_spinner = nullptr;
};
