#include "core/lists/listkinds.h"
#include "gui/filenames.h"
#include "gui/quorvinapplication.h"
#include "gui/tform1.h"
#include "gui/windowplacement.h"
#include "quorvinversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string usage()
{
    std::string formats;
    for (const ListKindName& kind : ListKinds::Lists())
        formats += "  " + std::string(kind.Described) + "\n";
    return "Usage: quorvin [LIST]\n"
           "Opens the window and checks the files named in LIST, which is one of\n"
        + formats
        + "as soon as the window first shows. Good files are remembered in the\n"
          "cache file beside the list (NAME.FAC). Further arguments are ignored.\n"
          "\n"
          "  --help      show this help and exit\n"
          "  --version   show the version and exit\n"
          "\n"
          "quorvin-check checks lists without a window.\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before the application object exists, so that no display is
    // needed; any other first argument is the list to load.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("quorvin " QUORVIN_VERSION "\nCopyright (c) the Quorvin team, MIT licence");
        return 0;
    }

    QuorvinApplication app(argc, argv);
    // Lets the desktop match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVIN_APP_ID));
    // The application object has taken its own options out of argv.
#ifdef _WIN32
    // Windows' argv holds the ANSI code page's reading of the command line,
    // which loses any name that page cannot hold; Qt reads the Unicode one.
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments.push_back(filenames::ToCore(argument));
#else
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
#endif
    TForm1 form(arguments);
    QApplication::setWindowIcon(form.windowIcon());
    // Activated, or the first run would never start.
    BringForward(&form);
    return app.exec();
}
