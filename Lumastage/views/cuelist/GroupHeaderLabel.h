// The header above the first cue of a run of grouped cues: name, member count, rename on double-click.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

class GroupHeaderLabel : public QWidget {
    Q_OBJECT
public:
    explicit GroupHeaderLabel(QWidget *parent = nullptr);

    std::function<void(const QString &)> onRename;

    void setGroup(const QString &groupName, int memberCount);
    QString text() const;
    bool isEditing() const { return m_isEditing; }
    QLineEdit *editor() const { return m_editor; }
    void startEditing();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setEditing(bool editing);

    QString m_groupName;
    int m_memberCount = 1;
    bool m_isEditing = false;
    QLabel *m_label = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_editor = nullptr;
};
