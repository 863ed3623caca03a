/* The host's service suites. The basic suite (PF_InData::pica_basicP) hands
   out every other suite by name and version; a suite is a table of function
   pointers that stays valid until it is released. */
#ifndef GLUVANE_SDK_PF_SUITES_H
#define GLUVANE_SDK_PF_SUITES_H

#include "PF_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Basic suite: AcquireSuite stores the table in *suite and returns 0, or
   returns an error; each successful acquire is balanced by one release. */
typedef struct PF_BasicSuite {
    A_Err (*AcquireSuite)(const A_char* name, A_long version, const void** suite);
    A_Err (*ReleaseSuite)(const A_char* name, A_long version);
} PF_BasicSuite;

/* Opaque host objects */
typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
typedef struct AEGP_Layer_* AEGP_LayerH;
typedef struct AEGP_Comp_* AEGP_CompH;
typedef struct AEGP_Item_* AEGP_ItemH;
typedef struct AEGP_StreamRef_* AEGP_StreamRefH;
typedef struct AEGP_MaskOutlineVal_* AEGP_MaskOutlineValH;
typedef A_long AEGP_VertexIndex;

/* Time modes of a stream value */
typedef A_long AEGP_LTimeMode;
enum {
    AEGP_LTimeMode_LayerTime = 0
};

/* Grouping types of a stream */
typedef A_long AEGP_StreamGroupingType;
enum {
    AEGP_StreamGroupingType_NONE = -1,
    AEGP_StreamGroupingType_LEAF = 0,
    AEGP_StreamGroupingType_NAMED_GROUP = 1,
    AEGP_StreamGroupingType_INDEXED_GROUP = 2
};

/* Size of a stream's match-name buffer, terminating zero included */
enum {
    AEGP_MATCH_NAME_SIZE = 40
};

/* A mask vertex: position and Bezier handles relative to it */
typedef struct AEGP_MaskVertex {
    A_FpLong x, y;
    A_FpLong tan_in_x, tan_in_y;
    A_FpLong tan_out_x, tan_out_y;
} AEGP_MaskVertex;

/* A stream's value at one time */
typedef union AEGP_StreamVal {
    AEGP_MaskOutlineValH mask;
} AEGP_StreamVal;

typedef struct AEGP_StreamValue {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal val;
} AEGP_StreamValue;

/* Pixel callbacks of the iterate suites */
typedef PF_Err (*PF_IteratePixel8Func)(void* refcon, A_long x, A_long y, PF_Pixel* in,
                                       PF_Pixel* out);
typedef PF_Err (*PF_IteratePixel16Func)(void* refcon, A_long x, A_long y, PF_Pixel16* in,
                                        PF_Pixel16* out);
typedef PF_Err (*PF_IteratePixelFloatFunc)(void* refcon, A_long x, A_long y, PF_PixelFloat* in,
                                           PF_PixelFloat* out);

/* Suite names and versions */
#define PF_PARAM_UTILS_SUITE_NAME "PF Param Utils Suite"
#define PF_PARAM_UTILS_SUITE_VERSION 3
#define AEGP_UTILITY_SUITE_NAME "AEGP Utility Suite"
#define AEGP_UTILITY_SUITE_VERSION 13
#define AEGP_PF_INTERFACE_SUITE_NAME "AEGP PF Interface Suite"
#define AEGP_PF_INTERFACE_SUITE_VERSION 1
#define AEGP_LAYER_SUITE_NAME "AEGP Layer Suite"
#define AEGP_LAYER_SUITE_VERSION 15
#define AEGP_COMP_SUITE_NAME "AEGP Comp Suite"
#define AEGP_COMP_SUITE_VERSION 26
#define AEGP_ITEM_SUITE_NAME "AEGP Item Suite"
#define AEGP_ITEM_SUITE_VERSION 14
#define AEGP_DYNAMIC_STREAM_SUITE_NAME "AEGP Dynamic Stream Suite"
#define AEGP_DYNAMIC_STREAM_SUITE_VERSION 5
#define AEGP_STREAM_SUITE_NAME "AEGP Stream Suite"
#define AEGP_STREAM_SUITE_VERSION 11
#define AEGP_MASK_OUTLINE_SUITE_NAME "AEGP Mask Outline Suite"
#define AEGP_MASK_OUTLINE_SUITE_VERSION 5
#define PF_WORLD_SUITE_NAME "PF World Suite"
#define PF_WORLD_SUITE_VERSION 2
#define PF_ITERATE8_SUITE_NAME "PF Iterate8 Suite"
#define PF_ITERATE8_SUITE_VERSION 2
#define PF_ITERATE16_SUITE_NAME "PF iterate16 Suite"
#define PF_ITERATE16_SUITE_VERSION 2
#define PF_ITERATE_FLOAT_SUITE_NAME "PF iterateFloat Suite"
#define PF_ITERATE_FLOAT_SUITE_VERSION 2

/* "PF Param Utils Suite" 3: redraw a parameter from its definition */
typedef struct PF_ParamUtilsSuite3 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def);
} PF_ParamUtilsSuite3;

/* "AEGP Utility Suite" 13 */
typedef struct AEGP_UtilitySuite13 {
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
    A_Err (*AEGP_StartUndoGroup)(const A_char* undo_name);
    A_Err (*AEGP_EndUndoGroup)(void);
} AEGP_UtilitySuite13;

/* "AEGP PF Interface Suite" 1 */
typedef struct AEGP_PFInterfaceSuite1 {
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
} AEGP_PFInterfaceSuite1;

/* "AEGP Layer Suite" 15 */
typedef struct AEGP_LayerSuite15 {
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH* comp);
    A_Err (*AEGP_IsAddLayerValid)(AEGP_ItemH item, AEGP_CompH comp, A_Boolean* valid);
    A_Err (*AEGP_AddLayer)(AEGP_ItemH item, AEGP_CompH comp, AEGP_LayerH* added_layer);
} AEGP_LayerSuite15;

/* "AEGP Comp Suite" 26 */
typedef struct AEGP_CompSuite26 {
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH comp, AEGP_ItemH* item);
    A_Err (*AEGP_GetCompFramerate)(AEGP_CompH comp, A_FpLong* fps);
    /* parent_folder null: the project's root; name UTF-16, zero-terminated */
    A_Err (*AEGP_CreateComp)(AEGP_ItemH parent_folder, const A_UTF16Char* name, A_long width,
                             A_long height, const A_Ratio* pixel_aspect_ratio,
                             const A_Time* duration, const A_Ratio* framerate,
                             AEGP_CompH* new_comp);
} AEGP_CompSuite26;

/* "AEGP Item Suite" 14 */
typedef struct AEGP_ItemSuite14 {
    A_Err (*AEGP_GetItemDimensions)(AEGP_ItemH item, A_long* width, A_long* height);
    A_Err (*AEGP_GetItemDuration)(AEGP_ItemH item, A_Time* duration);
    A_Err (*AEGP_GetItemPixelAspectRatio)(AEGP_ItemH item, A_Ratio* pixel_aspect_ratio);
} AEGP_ItemSuite14;

/* "AEGP Dynamic Stream Suite" 5 */
typedef struct AEGP_DynamicStreamSuite5 {
    A_Err (*AEGP_GetNewStreamRefForLayer)(AEGP_PluginID plugin_id, AEGP_LayerH layer,
                                          AEGP_StreamRefH* root);
    A_Err (*AEGP_GetNumStreamsInGroup)(AEGP_StreamRefH group, A_long* count);
    A_Err (*AEGP_GetNewStreamRefByIndex)(AEGP_PluginID plugin_id, AEGP_StreamRefH parent,
                                         A_long index, AEGP_StreamRefH* child);
    /* name: a buffer of AEGP_MATCH_NAME_SIZE characters */
    A_Err (*AEGP_GetMatchName)(AEGP_StreamRefH stream, A_char* name);
    A_Err (*AEGP_GetStreamGroupingType)(AEGP_StreamRefH stream, AEGP_StreamGroupingType* type);
} AEGP_DynamicStreamSuite5;

/* "AEGP Stream Suite" 11 */
typedef struct AEGP_StreamSuite11 {
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream,
                                    AEGP_LTimeMode time_mode, const A_Time* time,
                                    A_Boolean pre_expression, AEGP_StreamValue* value);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue* value);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
} AEGP_StreamSuite11;

/* "AEGP Mask Outline Suite" 5 */
typedef struct AEGP_MaskOutlineSuite5 {
    A_Err (*AEGP_IsMaskOutlineOpen)(AEGP_MaskOutlineValH outline, A_Boolean* open);
    A_Err (*AEGP_GetMaskOutlineNumSegments)(AEGP_MaskOutlineValH outline, A_long* num_segments);
    A_Err (*AEGP_GetMaskOutlineVertexInfo)(AEGP_MaskOutlineValH outline, AEGP_VertexIndex which,
                                           AEGP_MaskVertex* vertex);
} AEGP_MaskOutlineSuite5;

/* "PF World Suite" 2 */
typedef struct PF_WorldSuite2 {
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* format);
} PF_WorldSuite2;

/* The iterate suites: call the pixel function once per pixel of area (the
   whole of dst when area is null), src and dst of the same size; progress
   runs from progress_base to progress_final. */
typedef struct PF_Iterate8Suite2 {
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                      PF_EffectWorld* src, const PF_LRect* area, void* refcon,
                      PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
} PF_Iterate8Suite2;

typedef struct PF_Iterate16Suite2 {
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                      PF_EffectWorld* src, const PF_LRect* area, void* refcon,
                      PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
} PF_Iterate16Suite2;

typedef struct PF_IterateFloatSuite2 {
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                      PF_EffectWorld* src, const PF_LRect* area, void* refcon,
                      PF_IteratePixelFloatFunc pix_fn, PF_EffectWorld* dst);
} PF_IterateFloatSuite2;

#ifdef __cplusplus
}
#endif

#endif /* GLUVANE_SDK_PF_SUITES_H */
