// Gluvane entry points: registration, command dispatch, About and global
// set-up.

#include "Gluvane/Gluvane.h"

#include "Gluvane/Gluvane_Strings.h"
#include "Gluvane/InterfaceRules.h"
#include "Gluvane/Params.h"
#include "Gluvane/PreRender.h"
#include "Gluvane/Presets.h"
#include "Gluvane/Registration.h"
#include "Gluvane/SmartRender.h"
#include "Util/SuiteHandler.h"

#include <cstdio>
#include <new>

namespace gluvane {

AEGP_PluginID g_gluvane_plugin_id = 0;

}  // namespace gluvane

// Registration Entry Point
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr handle, PF_PluginDataCB2 callback,
                                const PF_BasicSuite*, const A_char*, const A_char*) {
    if (!callback)
        return PF_Err_INTERNAL;
    return callback(handle, gluvane::kDisplayName, gluvane::kMatchName, gluvane::kCategory,
                    gluvane::kEntryPointName, A_long(gluvane::kEffectKind),
                    gluvane::kApiMajorVersion, gluvane::kApiMinorVersion,
                    gluvane::kReservedInfoCall, gluvane::kSupportURL);
}

namespace gluvane {

// About: name, version and description in the host's message buffer
PF_Err About(PF_OutData* out_data) {
    if (!out_data)
        return PF_Err_NONE;
    std::snprintf(out_data->return_msg, sizeof(out_data->return_msg), "%s v%d.%d.%d\r%s",
                  GetStringPtr(STR_NAME), int(kVersionMajor), int(kVersionMinor), int(kVersionFix),
                  GetStringPtr(STR_DESCRIPTION));
    return PF_Err_NONE;
}

// Global Set-up: version, flags and registration with the plug-in registry
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data) {
    if (out_data) {
        out_data->my_version = kVersionWord;
        out_data->out_flags2 = kOutFlags2;
        out_data->out_flags = kOutFlags;
    }

    AEGP_SuiteHandler suites(in_data ? in_data->pica_basicP : nullptr);
    const AEGP_UtilitySuite13* utility = suites.UtilitySuite13();
    // The host writes the id in place; a refusal is not an error of set-up
    if (utility->AEGP_RegisterWithAEGP)
        utility->AEGP_RegisterWithAEGP(nullptr, kDisplayName, &g_gluvane_plugin_id);
    return PF_Err_NONE;
}

namespace {

// Null records: each command names the records that it reads. Sent without
// one of them, the command fails with PF_Err_INTERNAL before its handler
// runs, and nothing is written; a null record that the command does not read
// is no error. The output layer is never required.
enum CommandRecord : unsigned {
    kInData = 1u,
    kOutData = 2u,
    kParams = 4u,
    kExtra = 8u
};

unsigned RecordsRead(PF_Cmd cmd) {
    switch (cmd) {
        case PF_Cmd_ABOUT:
            return kOutData;
        case PF_Cmd_GLOBAL_SETUP:
        case PF_Cmd_PARAMS_SETUP:
            return kInData | kOutData;
        case PF_Cmd_USER_CHANGED_PARAM:
            return kInData | kOutData | kParams | kExtra;
        case PF_Cmd_UPDATE_PARAMS_UI:
            return kInData | kOutData | kParams;
        case PF_Cmd_SMART_PRE_RENDER:
            return kInData | kExtra;
        case PF_Cmd_SMART_RENDER:
            return kInData | kOutData | kExtra;
        default:
            return 0u;
    }
}

bool HasRecords(PF_Cmd cmd, const PF_InData* in_data, const PF_OutData* out_data,
                PF_ParamDef* const* params, const void* extra) {
    const unsigned missing = (in_data ? 0u : kInData) | (out_data ? 0u : kOutData) |
                             (params ? 0u : kParams) | (extra ? 0u : kExtra);
    return (RecordsRead(cmd) & missing) == 0u;
}

// Command Dispatch
PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output, [[maybe_unused]] void* extra) {
    if (!HasRecords(cmd, in_data, out_data, params, extra))
        return PF_Err_INTERNAL;
    switch (cmd) {
        case PF_Cmd_ABOUT:
            return About(out_data);
        case PF_Cmd_GLOBAL_SETUP:
            return GlobalSetup(in_data, out_data);
        case PF_Cmd_PARAMS_SETUP:
            return ParamsSetup(in_data, out_data, params, output);
        case PF_Cmd_USER_CHANGED_PARAM:
            return UserChangedParam(in_data, out_data, params,
                                    static_cast<const PF_UserChangedParamExtra*>(extra));
        case PF_Cmd_UPDATE_PARAMS_UI:
            return UpdateParamsUI(in_data, out_data, params);
        case PF_Cmd_SMART_PRE_RENDER:
            return SmartPreRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER:
            return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra));
        default:
            // Every other command succeeds without effect
            return PF_Err_NONE;
    }
}

}  // namespace

}  // namespace gluvane

// Command Entry Point
PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra) {
    // Handlers throw host error codes; their suite handlers release on the
    // way out. Nothing else may cross into the host.
    try {
        return gluvane::Dispatch(cmd, in_data, out_data, params, output, extra);
    } catch (PF_Err err) {
        return err;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL;
    }
}
