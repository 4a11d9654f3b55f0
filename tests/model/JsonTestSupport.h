// Table-driven reading of stored records from JSON texts, shared by the record tests.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// Any JSON value (null and bare numbers included) from its text.
inline QJsonValue jsonValue(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    EXPECT_TRUE(document.isArray()) << "test JSON does not parse: " << text;
    return document.array().at(0);
}

inline QStringList sortedCopy(QStringList list)
{
    list.sort();
    return list;
}

// A default record changed by one edit, to keep table entries short.
template <typename T, typename Edit> T recordWith(Edit edit)
{
    T record;
    edit(record);
    return record;
}

template <typename T> struct ReadCase {
    ReadCase(const char *json, const char *failingMember, std::function<void(const T &)> check = nullptr)
        : json(json), failingMember(failingMember), check(std::move(check))
    {
    }

    const char *json = nullptr;
    // The member the error must name; nullptr when the text reads.
    const char *failingMember = nullptr;
    std::function<void(const T &)> check;
};

template <typename T> void expectReadCases(const std::vector<ReadCase<T>> &cases)
{
    for (const ReadCase<T> &c : cases) {
        SCOPED_TRACE(c.json);
        QString error;
        const std::optional<T> record = T::fromJson(jsonValue(c.json), &error);
        if (c.failingMember) {
            EXPECT_FALSE(record.has_value());
            EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.failingMember))))
                << error.toStdString();
            continue;
        }
        if (!record) {
            ADD_FAILURE() << "did not read: " << error.toStdString();
            continue;
        }
        if (c.check)
            c.check(*record);
    }
}

// Writing and reading back must keep every field; toJson() writes every field, so comparing the
// written objects compares the records.
template <typename T> void expectRoundTrip(const T &record)
{
    const QJsonObject written = record.toJson();
    QString error;
    const std::optional<T> readBack = T::fromJson(written, &error);
    ASSERT_TRUE(readBack.has_value()) << error.toStdString();
    EXPECT_EQ(readBack->toJson(), written);
}
