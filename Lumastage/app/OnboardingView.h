// The seven-step tour over the main window: pages that slide, step dots, back and forward, and "Aan de slag"
// on the last step, which records that the tour was seen.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class AppLanguage;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QSettings;
class QVariantAnimation;
class QWidget;

// Rich text of a tour text: the parts between pairs of "**" in bold white, everything escaped, line breaks
// kept. An odd marker makes the rest of the text bold.
QString parseBoldMarkup(const QString &text);

class OnboardingView : public QDialog {
    Q_OBJECT
public:
    static constexpr int stepCount = 7;

    OnboardingView(AppLanguage &appLanguage, QSettings *settings, QWidget *parent = nullptr);

    int currentStep() const { return m_currentStep; }
    // The counter's text, "3 / 7".
    QString counterText() const;
    QPushButton *backButton() const { return m_back; }
    QPushButton *forwardButton() const { return m_forward; }
    QString stepTitle(int step) const;

    // Back one step (not before the first), forward one step, or on the last step finish the tour.
    void back();
    void forward();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Page {
        QLabel *title = nullptr;
        QLabel *body = nullptr;
        QLabel *tip = nullptr;
        QWidget *tipBox = nullptr;
    };

    void retranslate();
    // Every page shows whole without scrolling: the tour grows below its usual height when the longest page
    // of the current language needs it.
    void fitTallestPage();
    void showStep(int step, bool animated);
    void layoutPages();

    AppLanguage &m_appLanguage;
    QSettings *m_settings = nullptr;
    int m_currentStep = 0;
    QWidget *m_dots = nullptr;
    // The window onto the strip of pages; only the current page shows through it.
    QWidget *m_pageArea = nullptr;
    QWidget *m_strip = nullptr;
    QList<Page> m_pages;
    QPropertyAnimation *m_slide = nullptr;
    QPushButton *m_back = nullptr;
    // Keeps the counter centred while the back button is hidden on the first step.
    QWidget *m_backPlaceholder = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_forward = nullptr;
};
