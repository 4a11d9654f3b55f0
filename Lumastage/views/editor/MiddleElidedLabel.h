// A one-line label of a file name that shortens the text in the middle when the row is too narrow, so both
// the start of the name and its extension stay readable.
#pragma once

#include <QLabel>
#include <QString>

class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget *parent = nullptr);

    // The whole text; what is drawn is shortened to the width. Plain text, never rich text.
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};
