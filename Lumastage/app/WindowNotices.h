// The main window's band of standing notices: failures in the background that the operator must know of.
#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

// One line per kind of failure, kept until the failure is over. A failure that repeats (an autosave every
// 30 s) leaves its line as it is, so the operator is told once per run of failures, not on every try.
// Hidden while there is nothing to say.
class WindowNotices : public QWidget {
    Q_OBJECT
public:
    explicit WindowNotices(QWidget *parent = nullptr);

    // Shows text under key unless a line for key is shown already; no value removes the line.
    void setNotice(const QString &key, const std::optional<QString> &text);
    // The lines shown, top to bottom.
    QStringList texts() const;

private:
    QVBoxLayout *m_lines = nullptr;
    QHash<QString, QLabel *> m_labels;
};
