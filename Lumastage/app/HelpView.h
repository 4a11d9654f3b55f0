// The help window's page: fixed reference text on shortcuts, the HTTP control routes and setting up a button
// controller, the prompter and the graphics templates. The same in both interface languages.
#pragma once

#include <QScrollArea>

class HelpView : public QScrollArea {
    Q_OBJECT
public:
    explicit HelpView(QWidget *parent = nullptr);
};
