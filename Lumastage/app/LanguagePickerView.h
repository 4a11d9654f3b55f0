// The first-run screen on which the operator chooses Dutch or English before anything else is shown.
#pragma once

#include "model/AppLanguage.h"

#include <QWidget>

class QPushButton;

// The choice takes effect only on continue; the tiles only move the highlight and the button's text.
class LanguagePickerView : public QWidget {
    Q_OBJECT
public:
    explicit LanguagePickerView(AppLanguage &appLanguage, QWidget *parent = nullptr);

    AppLang selected() const { return m_selected; }
    QPushButton *tile(AppLang language) const;
    QPushButton *continueButton() const { return m_continueButton; }

signals:
    // After the language and "hasChosenLanguage" have been stored.
    void done();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void select(AppLang language);
    void confirm();

    AppLanguage &m_appLanguage;
    AppLang m_selected = AppLang::nl;
    QPushButton *m_dutchTile = nullptr;
    QPushButton *m_englishTile = nullptr;
    QPushButton *m_continueButton = nullptr;
};
