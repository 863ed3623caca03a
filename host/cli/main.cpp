// gluvane-render: renders Gluvane tape through the stand-in host.
#include "host/cli/Command.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return host::cli::runCommand(args, std::cout, std::cerr, isatty(fileno(stderr)) != 0);
}
