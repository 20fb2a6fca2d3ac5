#include "checkcommand.h"
#include "commandline.h"
#include "controlescape.h"
#include "interrupt.h"
#include "quorvinversion.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    const CommandLine options = CommandLine::Parse(argc, argv);
    if (!options.Error.empty()) {
        std::fprintf(stderr, "quorvin-check: %s\nTry 'quorvin-check --help'.\n",
            EscapeControls(options.Error).c_str());
        return CheckCommand::Failed;
    }
    if (options.Help) {
        std::fputs(CommandLine::Usage(), stdout);
        return CheckCommand::AllOK;
    }
    if (options.Version) {
        std::puts("quorvin-check " QUORVIN_VERSION "\nCopyright (c) the Quorvin team, MIT licence");
        return CheckCommand::AllOK;
    }
    Interrupt::Install();
    try {
        return CheckCommand(options, stdout, stderr).Run();
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "quorvin-check: %s\n", error.what());
        return CheckCommand::Failed;
    }
}
