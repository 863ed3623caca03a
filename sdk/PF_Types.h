/* Basic types of the host's effect API: integers, errors, time, rectangles,
   pixels and worlds. Plain C records, shared by the effect and the host. */
#ifndef GLUVANE_SDK_PF_TYPES_H
#define GLUVANE_SDK_PF_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed-width scalars */
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef uint16_t A_UTF16Char;
typedef A_long A_Err;

typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef uint8_t PF_Boolean;
typedef double PF_FpLong;
typedef float PF_FpShort;
typedef A_long PF_Fixed; /* 16.16 fixed point */
typedef A_long PF_ParamIndex;
typedef A_long PF_PixelFormat;

/* Four-character codes: the first character is the most significant byte */
#define PF_FOURCC(a, b, c, d)                                                     \
    ((A_long)(((A_u_long)(A_u_char)(a) << 24) | ((A_u_long)(A_u_char)(b) << 16) | \
              ((A_u_long)(A_u_char)(c) << 8) | (A_u_long)(A_u_char)(d)))

/* Error codes */
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    /* The scoped suite holder could not acquire its suite */
    PF_Err_SUITE_NOT_ACQUIRED = 13,
    /* An unexpected failure inside the effect */
    PF_Err_INTERNAL = 512,
    /* The suite handler could not acquire a suite */
    PF_Err_MISSING_SUITE = 516
};
#define A_Err_NONE PF_Err_NONE

/* Opaque host references */
typedef struct PF_ProgressInfo_* PF_ProgPtr;     /* the effect instance */
typedef struct PF_PluginData_* PF_PluginDataPtr; /* registration handle */

/* Time values and ratios */
typedef struct A_Time {
    A_long value;
    A_u_long scale;
} A_Time;

typedef struct A_Ratio {
    A_long num;
    A_u_long den;
} A_Ratio;

typedef struct PF_RationalScale {
    A_long num;
    A_u_long den;
} PF_RationalScale;

/* Rectangles: left and top inclusive, right and bottom exclusive */
typedef struct PF_LRect {
    A_long left, top, right, bottom;
} PF_LRect;

/* Pixels: four channels alpha, red, green, blue */
typedef struct PF_Pixel {
    A_u_char alpha, red, green, blue; /* white 255 */
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;

typedef struct PF_Pixel16 {
    A_u_short alpha, red, green, blue; /* white 32768 */
} PF_Pixel16;

typedef struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue; /* white 1.0 */
} PF_PixelFloat;

/* Pixel formats of a world */
enum {
    PF_PixelFormat_INVALID = 0,
    PF_PixelFormat_ARGB32 = 1, /* PF_Pixel */
    PF_PixelFormat_ARGB64 = 2, /* PF_Pixel16 */
    PF_PixelFormat_ARGB128 = 3 /* PF_PixelFloat */
};

/* Layer default of a layer parameter */
enum {
    PF_LayerDefault_NONE = 0
};

/* A world: a block of pixels owned by the host. As a layer parameter's value
   it also carries the parameter's default. Rows are rowbytes apart. */
typedef struct PF_LayerDef {
    A_long width;
    A_long height;
    A_long rowbytes;
    void* data;
    A_long origin_x; /* position of pixel (0, 0) in the layer's frame */
    A_long origin_y;
    A_long dephault;   /* layer parameter default: PF_LayerDefault_NONE */
    void* host_refcon; /* the host's own bookkeeping; never read by effects */
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

#ifdef __cplusplus
}
#endif

#endif /* GLUVANE_SDK_PF_TYPES_H */
