/* Parameter definitions of the host's effect API: one PF_ParamDef per
   parameter, with a union of per-kind records. */
#ifndef GLUVANE_SDK_PF_PARAM_H
#define GLUVANE_SDK_PF_PARAM_H

#include "PF_Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Parameter kinds (0 is no kind) */
typedef A_long PF_ParamType;
enum {
    PF_Param_LAYER = 1,
    PF_Param_SLIDER = 2,
    PF_Param_FLOAT_SLIDER = 3,
    PF_Param_ANGLE = 4,
    PF_Param_CHECKBOX = 5,
    PF_Param_COLOR = 6,
    PF_Param_POPUP = 7,
    PF_Param_BUTTON = 8,
    PF_Param_GROUP_START = 9,
    PF_Param_GROUP_END = 10
};

/* Parameter flags (the flags word) */
typedef A_long PF_ParamFlags;
enum {
    PF_ParamFlag_START_COLLAPSED = 0x20, /* groups: start closed */
    PF_ParamFlag_COLLAPSE_TWIRLY = 0x20, /* sliders: twirl shut (same bit) */
    PF_ParamFlag_SUPERVISE = 0x40        /* report every change of the value */
};

/* Interface flags (the ui_flags word) */
typedef A_long PF_ParamUIFlags;
enum {
    PF_PUI_DISABLED = 0x20,  /* shown greyed out */
    PF_PUI_INVISIBLE = 0x200 /* declared and saved, never shown */
};

/* Change flags (uu.change_flags of a parameter written by the effect) */
typedef A_long PF_ChangeFlags;
enum {
    PF_ChangeFlag_CHANGED_VALUE = 1
};

/* Float slider value display */
typedef A_short PF_ValueDisplayFlags;
enum {
    PF_ValueDisplayFlag_PERCENT = 1
};

/* Sizes of the text fields */
enum {
    PF_PARAM_NAME_SIZE = 32, /* 31 characters and the terminating zero */
    PF_PARAM_VALUE_TEXT_SIZE = 32
};

/* Per-kind records */
typedef struct PF_SliderDef {
    A_long value;
    A_char value_str[PF_PARAM_VALUE_TEXT_SIZE];
    A_char value_desc[PF_PARAM_VALUE_TEXT_SIZE];
    A_long valid_min, valid_max;
    A_long slider_min, slider_max;
    A_long dephault;
} PF_SliderDef;

typedef struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_PARAM_VALUE_TEXT_SIZE];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision; /* decimals shown */
    PF_ValueDisplayFlags display_flags;
    A_long fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean use_exponent;
    PF_FpShort exponent;
} PF_FloatSliderDef;

typedef struct PF_AngleDef {
    PF_Fixed value; /* degrees, 16.16 */
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
} PF_AngleDef;

typedef struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
} PF_ColorDef;

typedef struct PF_CheckBoxDef {
    A_long value;
    A_long dephault;
    union {
        const A_char* nameptr; /* text beside the box */
    } u;
} PF_CheckBoxDef;

typedef struct PF_PopupDef {
    A_long value; /* choices count from 1 */
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr; /* choices separated by '|' */
    } u;
} PF_PopupDef;

typedef struct PF_ButtonDef {
    A_long value;
    union {
        const A_char* namesptr; /* text on the button */
    } u;
} PF_ButtonDef;

typedef union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FloatSliderDef fs_d;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PopupDef pd;
    PF_ButtonDef button_d;
} PF_ParamDefUnion;

/* One parameter. uu.id while the parameter is declared; uu.change_flags when
   the effect writes a value into the host's parameter array. */
typedef struct PF_ParamDef {
    union {
        A_long id;
        PF_ChangeFlags change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_PARAM_NAME_SIZE];
    PF_ParamFlags flags;
    PF_ParamDefUnion u;
} PF_ParamDef;

typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamList;

#ifdef __cplusplus
}
#endif

#endif /* GLUVANE_SDK_PF_PARAM_H */
