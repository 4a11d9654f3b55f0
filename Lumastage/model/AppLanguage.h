// The interface language (Dutch or English), kept in the settings, and the lookup of interface texts by key.
#pragma once

#include "Enums.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

enum class AppLang { nl, en };

QString toString(AppLang value);
template <> std::optional<AppLang> fromString<AppLang>(const QString &text);
template <> QList<AppLang> allCases<AppLang>();

using LocalizationTable = QHash<QString, QString>;

// Lives on the main thread; the program uses the one shared instance.
class AppLanguage : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppLang current READ current WRITE setCurrent NOTIFY currentChanged)

public:
    // Reads "appLanguage" from the default settings: exactly "en" is English, anything else Dutch.
    explicit AppLanguage(QObject *parent = nullptr);

    static AppLanguage &shared();

    AppLang current() const { return m_current; }
    // Writes the choice to the settings on every call, also when it does not change.
    void setCurrent(AppLang language);

    // Text of key in the current language, else the Dutch text, else the key itself. Placeholders stay
    // unfilled; see formatLocalized.
    QString localized(const QString &key) const;

    static const LocalizationTable &dutchTable();
    static const LocalizationTable &englishTable();
    // The lookup order of localized(), over any current table with the Dutch one behind it.
    static QString localizedFrom(const LocalizationTable &current, const LocalizationTable &dutch,
                                 const QString &key);

signals:
    void currentChanged(AppLang language);

private:
    AppLang m_current = AppLang::nl;
};

// Fills the "%d" (integer) and "%@" (text) placeholders of an interface text with args, in order.
// A placeholder without an argument stays as it is.
QString formatLocalized(const QString &text, const QVariantList &args);
