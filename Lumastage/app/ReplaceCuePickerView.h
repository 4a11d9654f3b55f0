// The sheet with which the operator, while the show runs, picks another cue whose content takes the place of
// the cue at one position. It follows the show while open; target and choice are held by cue id, so GO,
// inserts and deletes in the meantime never make it exchange other cues.
#pragma once

#include <QDialog>
#include <QUuid>
#include <functional>
#include <optional>

class CueListViewModel;
class QLabel;
class QListWidget;
class QPushButton;

class ReplaceCuePickerView : public QDialog {
    Q_OBJECT
public:
    // The picker's short duration text: whole seconds as "45s" up to a minute, else "m:ss" without an hour
    // field ("62:05"). A value that is not finite or does not fit reads "0s".
    static QString formatTime(double seconds);

    // The model must outlive the sheet.
    ReplaceCuePickerView(CueListViewModel *model, const QUuid &targetCueID, QWidget *parent = nullptr);

    // Called with the positions of the target and of the choice as they are when Replace is pressed; true
    // when the show was changed. The caller closes the sheet; on false the sheet stays open and says so.
    std::function<bool(qsizetype target, qsizetype choice)> onReplace;

    // The one-based numbers of the rows on offer, in running order.
    QList<qsizetype> candidateNumbers() const;
    const std::optional<QUuid> &selectedCueID() const { return m_selected; }
    void selectCandidate(qsizetype index);
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString targetTitleText() const;
    QString failureText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void replace();
    std::optional<qsizetype> positionOf(const QUuid &cueID) const;

    CueListViewModel *m_model = nullptr;
    QUuid m_target;
    std::optional<QUuid> m_selected;
    // The position last seen for the target, for the header once it has gone.
    qsizetype m_lastTargetPosition = 0;
    QLabel *m_subtitle = nullptr;
    QLabel *m_currentCaption = nullptr;
    QLabel *m_targetTitle = nullptr;
    QLabel *m_targetDuration = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_replace = nullptr;
};
