/*
 * Runs the program from its arguments to its exit status. The streams are set up before anything
 * is opened or printed, and a usage error ends the run before help or version is considered.
 * Ctrl-C is caught only once real work starts, in CreateCommand or CheckCommand.
 */
#include "checkcommand.h"
#include "commandline.h"
#include "console.h"
#include "controlescape.h"
#include "createcommand.h"
#include "interrupt.h"
#include "quorvinversion.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    console::PrepareStreams();
    const std::vector<std::string> arguments = console::Arguments(argc, argv);
    std::vector<const char*> args;
    // These pointers lead into arguments, which must stay unchanged while they are used. The
    // closing null mirrors argv and is not counted.
    for (const auto& argument : arguments)
        args.push_back(argument.c_str());
    args.push_back(nullptr);
    const CommandLine options = CommandLine::Parse(static_cast<int>(arguments.size()), args.data());
    if (!options.Error.empty()) {
        std::fprintf(stderr, "quorvin-check: %s\nTry 'quorvin-check --help'.\n",
            ShownText(options.Error).c_str());
        return CheckCommand::Failed;
    }
    if (options.Help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return CheckCommand::AllOK;
    }
    if (options.Version) {
        std::puts("quorvin-check " QUORVIN_VERSION "\nCopyright (c) the Quorvin team, MIT licence");
        return CheckCommand::AllOK;
    }
    Interrupt::Install();
    try {
        if (!options.Create.empty())
            return CreateCommand(options, stdout, stderr).Run();
        return CheckCommand(options, stdout, stderr).Run();
    } catch (const std::exception& error) {
        // Results already buffered go out ahead of the error message.
        std::fflush(stdout);
        std::fprintf(stderr, "quorvin-check: %s\n", error.what());
        return CheckCommand::Failed;
    }
}
