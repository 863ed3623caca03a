// Loads the Windows plug-in through the system loader, as the host does, and
// runs what needs no host services: the registration entry, About and a
// command without a handler. Usage: WineLoadCheck <library>. Exit code 0 when
// everything holds; each fault is printed.
#include "PF_Effect.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

int g_failures = 0;
int g_registrations = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++g_failures;
    }
}

bool Same(const A_char* a, const char* b) {
    return a && std::strcmp(a, b) == 0;
}

PF_PluginDataPtr const kHandle = reinterpret_cast<PF_PluginDataPtr>(static_cast<uintptr_t>(0x5eed));

PF_Err Register(PF_PluginDataPtr handle, const A_char* name, const A_char* match_name,
                const A_char* category, const A_char* entry_point, A_long kind, A_long api_major,
                A_long api_minor, A_long reserved_info, const A_char* support_url) {
    ++g_registrations;
    Check(handle == kHandle, "registration handle passed on");
    Check(Same(name, "Gluvane"), "display name");
    Check(Same(match_name, "Quenlatch Gluvane"), "match name");
    Check(Same(category, "Gluvane"), "category");
    Check(Same(entry_point, "EffectMain"), "entry-point name");
    Check(kind == 0x65464B54, "kind 'eFKT'");
    Check(api_major == 13 && api_minor == 29, "API version 13.29");
    Check(reserved_info == 8, "reserved information 8");
    Check(Same(support_url, ""), "empty support URL");
    return 77;
}

// GetProcAddress gives a generic function pointer; void(*)() converts to any.
template <typename Fn>
Fn Entry(HMODULE lib, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, name)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: WineLoadCheck <library>\n");
        return 2;
    }
    HMODULE lib = LoadLibraryA(argv[1]);
    if (!lib) {
        std::printf("FAILED: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    const auto registration = Entry<PF_PluginDataEntryFunc2>(lib, "PluginDataEntryFunction2");
    const auto effectMain = Entry<PF_EffectMainFunc>(lib, "EffectMain");
    if (!registration || !effectMain) {
        std::printf("FAILED: entry points not found\n");
        return 1;
    }

    // Registration: one call of the callback, whose result comes back.
    Check(registration(kHandle, Register, nullptr, "host", "1") == 77, "callback result returned");
    Check(g_registrations == 1, "callback called once");

    // About fills the message; a command without a handler changes nothing.
    PF_InData in{};
    PF_OutData out{};
    Check(effectMain(PF_Cmd_ABOUT, &in, &out, nullptr, nullptr, nullptr) == PF_Err_NONE,
          "About result");
    Check(Same(out.return_msg,
               "Gluvane v1.0.0\rDraws realistic tape along a path.\r"
               "Draw a path with the pen tool and apply Gluvane to it."),
          "About text");
    const PF_OutData before = out;
    Check(effectMain(99, &in, &out, nullptr, nullptr, nullptr) == PF_Err_NONE,
          "unknown command result");
    Check(std::memcmp(&before, &out, sizeof out) == 0, "unknown command leaves the output record");

    FreeLibrary(lib);
    if (g_failures != 0) {
        std::printf("%d checks failed\n", g_failures);
        return 1;
    }
    std::printf("plug-in loaded and answered\n");
    return 0;
}
