// A pop-up of fixed options, each standing for a number (an action, a bus, a source). Only the operator's
// pick reaches the caller; a stored number that no option stands for shows no option chosen and stays stored.
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <optional>

class TaggedPicker : public QComboBox {
    Q_OBJECT
public:
    struct Option {
        QString text;
        qint64 tag = 0;
        bool operator==(const Option &) const = default;
    };

    explicit TaggedPicker(QWidget *parent = nullptr);

    // Refills the items only when the options changed, then shows the option standing for value without
    // signals. With none, unmatchedText is shown dimmed in the closed pop-up (it is not an option).
    void refresh(const QList<Option> &options, qint64 value, const QString &unmatchedText);
    const QList<Option> &options() const { return m_options; }
    // The tag of the option shown, or none while no option matches.
    std::optional<qint64> shownTag() const;

signals:
    void picked(qint64 tag);

private:
    QList<Option> m_options;
};
