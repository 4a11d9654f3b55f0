// The cue's duration as minutes and seconds, a badge in the colour of the cue type, and for a clip whose
// length is not known yet a fetch from the playout server.
#pragma once

#include "EditorControls.h"
#include "EditorSection.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SymbolLabel;

class DurationSection : public EditorSection {
    Q_OBJECT
public:
    explicit DurationSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    // The duration in whole seconds, truncated toward zero; none when it is not finite or does not fit in 64
    // bits.
    static std::optional<qint64> wholeSeconds(double duration);
    // The duration with the minutes (or the seconds) replaced, in whole seconds: none when the stored
    // duration does not fit or the result lies beyond maxExactSeconds, and the edit is refused.
    static std::optional<double> withMinutes(double duration, qint64 minutes);
    static std::optional<double> withSeconds(double duration, qint64 seconds);
    // The badge: "%02d:%02d" of the whole minutes and the remaining seconds ("00:00" for none, "--:--" for
    // a duration that cannot be shown).
    static QString formattedDuration(double duration);
    static QString title(CueType type);

    QLineEdit *minutesField() const { return m_minutes; }
    QLineEdit *secondsField() const { return m_seconds; }
    QLabel *badge() const { return m_badge; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *fetchButton() const { return m_fetch; }
    QWidget *fetchingStatus() const { return m_fetching; }
    QWidget *fromServerStatus() const { return m_fromServer; }
    QWidget *fieldsRow() const { return m_fieldsRow; }

private:
    void commitMinutes();
    void commitSeconds();
    // Applies the field's number through change when the operator changed it, or shows the stored value
    // again when it does not parse or the result does not fit.
    void commit(QLineEdit *field, const ShownValue<std::optional<qint64>> &shown,
                std::optional<double> (*change)(double, qint64));
    // Shows the number in a field unless the operator is typing in it and the stored number is still the
    // one shown before.
    void showNumber(QLineEdit *field, ShownValue<std::optional<qint64>> &shown, std::optional<qint64> value);

    QLabel *m_title;
    QWidget *m_fetching;
    QWidget *m_fromServer;
    QWidget *m_fieldsRow;
    QLineEdit *m_minutes;
    QLineEdit *m_seconds;
    // The numbers the two fields last showed of the stored duration.
    ShownValue<std::optional<qint64>> m_shownMinutes;
    ShownValue<std::optional<qint64>> m_shownSeconds;
    QLabel *m_badge;
    QPushButton *m_fetch;
    // The badge's colour now, so its look is set only when the cue type changes.
    QColor m_badgeColour;
};
