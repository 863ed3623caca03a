// libFuzzer target: gluvane-render's options, one argument per line, planned
// into a job as the command does, with the --set keys read by the
// parameters the plug-in declares (the plug-in named by
// GLUVANE_FUZZ_PLUGIN). Options that write files or load another plug-in
// are dropped. Any input is planned or refused with a UsageError.
#include "host/cli/Command.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<host::Host> g_host;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* plugin = std::getenv("GLUVANE_FUZZ_PLUGIN");
    if (plugin) {
        g_host = std::make_unique<host::Host>(plugin);
        if (host::cli::StartPlugin(*g_host))
            g_host.reset();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n')
            args.emplace_back();
        else
            args.back() += static_cast<char>(bytes[i]);
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool writes = a == "-o" || a == "--output" || a == "--plugin" ||
                            a.rfind("--output=", 0) == 0 || a.rfind("--plugin=", 0) == 0 ||
                            a.rfind("-o", 0) == 0;
        if (writes) {
            ++i;  // and its value
            continue;
        }
        kept.push_back(a);
    }
    try {
        std::string help;
        const host::cli::Options options = host::cli::parseOptions(kept, &help);
        if (!help.empty() || options.listParams || !options.output.empty() ||
            !options.plugin.empty())
            return 0;
        host::cli::Plan plan = host::cli::planJob(options);
        if (g_host)
            host::cli::addParamKeys(plan.job, g_host->params(), options.sets);
    } catch (const host::cli::UsageError&) {
    }
    return 0;
}
