// The data fields of a template media item, in the set its template name calls for: a lower third with a
// name, one with a name and a subtitle, the countdown timer, or free key-value pairs; then the AMCP preview.
#pragma once

#include "TemplateFields.h"
#include "views/style/ElidedLabel.h"

#include <QUuid>
#include <QWidget>
#include <optional>

class CueDetailView;
class CustomTemplateFields;
class QVBoxLayout;

// Which field set a template item shows; worked out from its template name, never stored.
enum class TemplateKind { singleLowerThird, doubleLowerThird, countdown, custom };

class TemplateDataEditor : public QWidget {
    Q_OBJECT
public:
    TemplateDataEditor(CueDetailView *form, const QUuid &itemID, QWidget *parent = nullptr);

    // By plain substring tests on the lower-cased name, first match wins: "dubbel" or "double", then "enkel"
    // or "single", then "countdown" or "timer"; anything else (the empty name too) is custom.
    static TemplateKind templateKind(const QString &templateName);

    // Builds the field set anew only when the item's kind changed; otherwise updates the fields in place.
    void refresh(const MediaItem &item);

    std::optional<TemplateKind> kind() const { return m_kind; }
    // The current field set (replaced on a change of kind only).
    QWidget *fieldSet() const { return m_fieldSet; }
    // The free fields while the kind is custom, else nullptr.
    CustomTemplateFields *customFields() const { return m_custom; }
    // The preview line, shown while the item has a template name.
    QWidget *previewLine() const { return m_previewLine; }
    QString previewText() const;

private:
    QWidget *buildFieldSet(TemplateKind kind);

    CueDetailView *m_form;
    QUuid m_itemID;
    QVBoxLayout *m_column;
    std::optional<TemplateKind> m_kind;
    QWidget *m_fieldSet = nullptr;
    CustomTemplateFields *m_custom = nullptr;
    // The redraws of the current field set's lines; replaced with it.
    TemplateFields::Refreshers m_refreshers;
    QWidget *m_previewLine;
    ElidedLabel *m_preview;
};
