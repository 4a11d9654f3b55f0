/*
 * Runs a callsheet's HTML through an external Python script and offers lookups into the JSON
 * structure it prints. parseCallsheet sends the HTML to the script on standard input through
 * runTool. It expects one JSON object whose "errors" array is empty. section, sectionTitles and
 * rowTexts then walk its "sections", "title", "rows" and "cells" members, and a missing member
 * reads as an empty array or string.
 */
#include "CallsheetTestSupport.h"

#include <QJsonDocument>

namespace callsheet_test {

QJsonObject parseCallsheet(const QString &html)
{
    // Debian's interpreter from the package list, not whichever python3 a developer's PATH finds first.
    const QByteArray out = runTool(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(CALLSHEET_STRUCTURE_SCRIPT)}, html.toUtf8());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    // A parse failure is recorded but does not stop the test: the raw output is printed to show
    // why, and the rest works on the empty object that results.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    const QJsonObject result = document.object();
    EXPECT_TRUE(result.value(QStringLiteral("errors")).toArray().isEmpty())
        << QJsonDocument(result.value(QStringLiteral("errors")).toArray()).toJson().toStdString();
    return result;
}

QJsonObject section(const QJsonObject &document, const QString &title)
{
    // The first section with a matching title wins, so duplicate titles hide every later one.
    for (const QJsonValue &value : document.value(QStringLiteral("sections")).toArray()) {
        if (value.toObject().value(QStringLiteral("title")).toString() == title)
            return value.toObject();
    }
    return {};
}

QStringList sectionTitles(const QJsonObject &document)
{
    QStringList titles;
    for (const QJsonValue &value : document.value(QStringLiteral("sections")).toArray())
        titles.append(value.toObject().value(QStringLiteral("title")).toString());
    return titles;
}

QList<QStringList> rowTexts(const QJsonObject &block)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : block.value(QStringLiteral("rows")).toArray()) {
        QStringList texts;
        // A row without "cells" still adds an empty list, so row positions stay aligned with the
        // table.
        for (const QJsonValue &cell : row.toObject().value(QStringLiteral("cells")).toArray())
            texts.append(cell.toObject().value(QStringLiteral("text")).toString());
        rows.append(texts);
    }
    return rows;
}

} // namespace callsheet_test
