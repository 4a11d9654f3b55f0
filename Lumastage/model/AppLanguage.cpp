/*
 * Converts the language value to and from its settings text, loads and stores the chosen language,
 * and looks up and fills interface texts. The constructor reads the stored choice once. setCurrent
 * updates it, signals only a real change and stores it. localized picks the current table and
 * hands it to localizedFrom, which falls back to Dutch and then to the key; formatLocalized then
 * fills the placeholders from left to right.
 */
#include "AppLanguage.h"

#include <QSettings>

namespace {
const QString languageSettingsKey = QStringLiteral("appLanguage");
}

QString toString(AppLang value)
{
    switch (value) {
    case AppLang::nl:
        return QStringLiteral("nl");
    case AppLang::en:
        return QStringLiteral("en");
    }
    // Reached only for a value outside the enum's cases, which then maps to an empty string.
    return QString();
}

template <> std::optional<AppLang> fromString<AppLang>(const QString &text)
{
    // Matching runs over allCases, so a language must be listed there as well as in toString to be
    // read back.
    for (AppLang language : allCases<AppLang>()) {
        if (toString(language) == text)
            return language;
    }
    return std::nullopt;
}

template <> QList<AppLang> allCases<AppLang>()
{
    return {AppLang::nl, AppLang::en};
}

AppLanguage::AppLanguage(QObject *parent) : QObject(parent)
{
    const QString stored = QSettings().value(languageSettingsKey).toString();
    // An optional that holds nothing compares unequal to AppLang::en, so a missing or unknown
    // stored value falls to Dutch.
    m_current = fromString<AppLang>(stored) == AppLang::en ? AppLang::en : AppLang::nl;
}

AppLanguage &AppLanguage::shared()
{
    static AppLanguage instance;
    return instance;
}

void AppLanguage::setCurrent(AppLang language)
{
    // Taken before the assignment, so the signal fires only on a change while the settings write
    // below still runs on every call.
    const bool changed = language != m_current;
    m_current = language;
    if (changed)
        emit currentChanged(language);
    // The QSettings destructor writes the value to disk before this returns.
    QSettings().setValue(languageSettingsKey, toString(language));
}

QString AppLanguage::localized(const QString &key) const
{
    return localizedFrom(m_current == AppLang::en ? englishTable() : dutchTable(), dutchTable(), key);
}

QString AppLanguage::localizedFrom(const LocalizationTable &current, const LocalizationTable &dutch,
                                   const QString &key)
{
    // When current is the Dutch table itself, the second lookup repeats this one and also fails
    // before the key is returned.
    if (const auto found = current.constFind(key); found != current.constEnd())
        return *found;
    if (const auto found = dutch.constFind(key); found != dutch.constEnd())
        return *found;
    return key;
}

QString formatLocalized(const QString &text, const QVariantList &args)
{
    QString result;
    result.reserve(text.size());
    qsizetype nextArg = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // At the last character kind is a null QChar, so a trailing '%' is copied as it is.
        const QChar kind = i + 1 < text.size() ? text.at(i + 1) : QChar();
        // A '%' before any other character, or a placeholder past the last argument, is copied
        // literally; "%d cues" with no arguments stays "%d cues".
        if (c == u'%' && (kind == u'd' || kind == u'@') && nextArg < args.size()) {
            const QVariant &arg = args.at(nextArg++);
            // A "%d" argument goes through toLongLong, so a text that is not a number prints as 0.
            result += kind == u'd' ? QString::number(arg.toLongLong()) : arg.toString();
            // Skips the placeholder letter as well; "Cue %d: %@" with the arguments 3 and "Intro"
            // gives "Cue 3: Intro".
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}
