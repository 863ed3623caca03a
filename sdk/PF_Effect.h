/* The host's effect API: commands, out flags, the input and output records
   of a command, their callbacks, the extra records of the smart-render
   commands, and the registration and command entry points. */
#ifndef GLUVANE_SDK_PF_EFFECT_H
#define GLUVANE_SDK_PF_EFFECT_H

#include "PF_Param.h"
#include "PF_Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Commands */
enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24
};

/* Out flags (PF_OutData::out_flags) */
typedef A_long PF_OutFlags;
enum {
    PF_OutFlag_NON_PARAM_VARY = 1 << 2,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1 << 8,
    PF_OutFlag_I_EXPAND_BUFFER = 1 << 9,
    PF_OutFlag_REFRESH_UI = 1 << 17,
    PF_OutFlag_FORCE_RERENDER = 1 << 22,
    PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1 << 26
};

/* Out flags 2 (PF_OutData::out_flags2) */
typedef A_long PF_OutFlags2;
enum {
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1 << 3,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27
};

/* Size of the host's message buffer, terminating zero included */
enum {
    PF_RETURN_MSG_SIZE = 256
};

/* Append a parameter at the end (index of add_param) */
enum {
    PF_PARAM_INDEX_APPEND = -1
};

struct PF_BasicSuite;

/* Parameter callbacks of the input record */
typedef struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
} PF_InteractCallbacks;

/* Utility callbacks of the input record. ansi_sprintf formats like the C
   library's sprintf, unbounded; it returns the number of characters. */
typedef struct PF_UtilCallbacks {
    A_long (*ansi_sprintf)(A_char* buffer, const A_char* format, ...);
} PF_UtilCallbacks;

/* The input record of every command */
typedef struct PF_InData {
    PF_InteractCallbacks inter;
    const PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long current_time;
    A_long time_step;
    A_u_long time_scale;
    A_long width; /* the layer's size in pixels */
    A_long height;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    const struct PF_BasicSuite* pica_basicP;
} PF_InData;

/* The output record of every command */
typedef struct PF_OutData {
    A_u_long my_version;
    PF_OutFlags out_flags;
    PF_OutFlags2 out_flags2;
    A_long num_params;
    A_char return_msg[PF_RETURN_MSG_SIZE];
} PF_OutData;

/* Extra record of PF_Cmd_USER_CHANGED_PARAM */
typedef struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

/* Smart pre-render: what the host asks for, and what the effect answers */
typedef struct PF_RenderRequest {
    PF_LRect rect;
} PF_RenderRequest;

typedef struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
} PF_CheckoutResult;

typedef struct PF_PreRenderInput {
    PF_RenderRequest output_request;
} PF_PreRenderInput;

typedef struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    A_long flags;
    void* pre_render_data;
} PF_PreRenderOutput;

typedef struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* result);
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

/* Smart render: the checked-out pixels and the output world */
typedef struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;

/* Registration: the host's callback, called once by PluginDataEntryFunction2 */
typedef PF_Err (*PF_PluginDataCB2)(PF_PluginDataPtr handle, const A_char* name,
                                   const A_char* match_name, const A_char* category,
                                   const A_char* entry_point, A_long kind, A_long api_major,
                                   A_long api_minor, A_long reserved_info,
                                   const A_char* support_url);

/* The two entry points that an effect library exports */
typedef PF_Err (*PF_PluginDataEntryFunc2)(PF_PluginDataPtr handle, PF_PluginDataCB2 callback,
                                          const struct PF_BasicSuite* basic,
                                          const A_char* host_name, const A_char* host_version);

typedef PF_Err (*PF_EffectMainFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);

#ifdef __cplusplus
}
#endif

#endif /* GLUVANE_SDK_PF_EFFECT_H */
