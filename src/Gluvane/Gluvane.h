// Gluvane entry points: the registration entry and the command entry that the
// host calls, and the effect's plug-in id in the host's plug-in registry.
#pragma once

#include "PF_Effect.h"
#include "PF_Suites.h"

// Exported symbols; everything else of the library stays hidden
#if defined(_WIN32)
#define GLUVANE_EXPORT __declspec(dllexport)
#else
#define GLUVANE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Hands the registration data to the host's callback, once
GLUVANE_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr handle, PF_PluginDataCB2 callback,
                                               const PF_BasicSuite* basic, const A_char* host_name,
                                               const A_char* host_version);

// Runs one host command
GLUVANE_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                 PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"

namespace gluvane {

// The effect's id in the host's plug-in registry; 0 until global set-up
// registers the effect. Written by global set-up only.
extern AEGP_PluginID g_gluvane_plugin_id;

// Command handlers of the entry point
PF_Err About(PF_OutData* out_data);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data);

}  // namespace gluvane
