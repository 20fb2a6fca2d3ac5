#include "gui/quorvinapplication.h"
#include "gui/tform1.h"

#include <algorithm>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QuorvinApplication app(argc, argv);
    // The application object has taken its own options out of argv.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    TForm1 form(arguments);
    QApplication::setWindowIcon(form.windowIcon());
    // Raised and activated too: without a window manager a window that is
    // only shown never becomes active, and the first run would never start.
    form.show();
    form.raise();
    form.activateWindow();
    return app.exec();
}
