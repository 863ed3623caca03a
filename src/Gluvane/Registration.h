// Gluvane registration values: the one source of the data by which the host
// finds and lists the effect. Read by the registration entry point, global
// set-up and the generator of the Windows registration resource, so this
// header depends on nothing but the host API declarations.
#pragma once

#include "PF_Effect.h"

#include <cstdint>

namespace gluvane {

// Four-character code as a 32-bit number, first character most significant
constexpr uint32_t FourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Names
constexpr const char kDisplayName[] = "Gluvane";
constexpr const char kMatchName[] = "Quenlatch Gluvane";
constexpr const char kCategory[] = "Gluvane";
constexpr const char kEntryPointName[] = "EffectMain";
constexpr const char kSupportURL[] = "";

// Kind: an effect
constexpr uint32_t kEffectKind = FourCC("eFKT");
static_assert(kEffectKind == 0x65464B54u, "kind code");

// Effect API version
constexpr A_long kApiMajorVersion = 13;
constexpr A_long kApiMinorVersion = 29;

// Reserved information: 8 in the registration call, 0 in the resource
constexpr A_long kReservedInfoCall = 8;
constexpr A_long kReservedInfoResource = 0;

// Effect version 1.0.0, stage release, build 1, as the host's packed word
constexpr A_long kVersionMajor = 1;
constexpr A_long kVersionMinor = 0;
constexpr A_long kVersionFix = 0;
constexpr A_long kVersionStageRelease = 3;
constexpr A_long kVersionBuild = 1;
constexpr uint32_t PackVersion(uint32_t version, uint32_t subversion, uint32_t fix, uint32_t stage,
                               uint32_t build) {
    return (version << 19) | (subversion << 15) | (fix << 11) | (stage << 9) | build;
}
constexpr uint32_t kVersionWord =
    PackVersion(kVersionMajor, kVersionMinor, kVersionFix, kVersionStageRelease, kVersionBuild);
static_assert(kVersionWord == 0x00080601u, "version word");

// Global out flags
constexpr A_long kOutFlags = PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_I_EXPAND_BUFFER |
                             PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
static_assert(kOutFlags == 0x06000204, "out flags");

constexpr A_long kOutFlags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                              PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
                              PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(kOutFlags2 == 0x08001408, "out flags 2");

// Windows registration resource
constexpr uint16_t kResourceId = 16000;
constexpr uint16_t kResourceLanguage = 1033;
constexpr uint32_t kResourceSize = 302;
constexpr uint16_t kResourceFormatMajor = 2;
constexpr uint16_t kResourceFormatMinor = 0;
constexpr uint16_t kResourceInfoFlags = 0;

}  // namespace gluvane
