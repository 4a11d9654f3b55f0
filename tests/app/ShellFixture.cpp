#include "ShellFixture.h"

#include "app/WelcomeView.h"

#include <QPushButton>

void ShellFixture::emitNewProject(ContentView &view)
{
    view.welcomeView()->newProjectCard()->click();
}
