// gluvane-render: renders Gluvane tape through the stand-in host.
#include "host/cli/Command.h"
#include "host/cli/System.h"

#include <iostream>

int main(int argc, char** argv) {
    host::cli::holdStandardDescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return host::cli::runCommand(args, std::cout, std::cerr, host::cli::stderrIsTerminal());
}
