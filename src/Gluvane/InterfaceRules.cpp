// Parameter-interface rules: twenty targets, each disabled or enabled by the
// value of the parameter that governs it.
#include "Gluvane/InterfaceRules.h"

#include "Gluvane/Params.h"
#include "Util/SuiteHandler.h"

namespace gluvane {
namespace {

// Popup choices that the rules test
constexpr A_long kSplitOff = 1;
constexpr A_long kSplitEqualPieces = 3;
constexpr A_long kFibersOff = 1;
constexpr A_long kPeelSnapToPieces = 2;

constexpr int kPieceColorCount = 10;
constexpr ParamIndex kPieceColors[kPieceColorCount] = {
    PARAM_PIECE_COLOR_1, PARAM_PIECE_COLOR_2, PARAM_PIECE_COLOR_3, PARAM_PIECE_COLOR_4,
    PARAM_PIECE_COLOR_5, PARAM_PIECE_COLOR_6, PARAM_PIECE_COLOR_7, PARAM_PIECE_COLOR_8,
    PARAM_PIECE_COLOR_9, PARAM_PIECE_COLOR_10};

// The command's parameter array and the suites of one run
struct RuleTarget {
    PF_InData* in_data;
    PF_ParamDef** params;
    AEGP_SuiteHandler& suites;
};

// Stores the wanted disabled bit and redraws the parameter only when the bit
// changed. The redraw's result does not matter to the rules.
void setParamDisabled(RuleTarget& t, ParamIndex index, bool disabled) {
    PF_ParamDef* def = t.params[index];
    const PF_ParamUIFlags before = def->ui_flags;
    const PF_ParamUIFlags after =
        disabled ? (before | PF_PUI_DISABLED) : (before & ~PF_ParamUIFlags(PF_PUI_DISABLED));
    def->ui_flags = after;
    if (after == before)
        return;
    t.suites.ParamUtilsSuite3()->PF_UpdateParamUI(t.in_data->effect_ref, index, def);
}

}  // namespace

PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]) {
    if (!in_data || !params)
        return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    RuleTarget t{in_data, params, suites};

    // Governing values, as they came with the command
    const A_long split = params[PARAM_SPLIT]->u.pd.value;
    const bool coloredPieces = params[PARAM_COLORED_PIECES]->u.bd.value != 0;
    const A_long colorCount = params[PARAM_PIECE_COLOR_COUNT]->u.sd.value;
    const A_long fibers = params[PARAM_FIBERS]->u.pd.value;
    const A_long peelMode = params[PARAM_PEEL_MODE]->u.pd.value;
    const double shadowAmount = params[PARAM_SHADOW_AMOUNT]->u.fs_d.value;
    const double weaveAmount = params[PARAM_WEAVE_AMOUNT]->u.fs_d.value;

    // Pieces
    setParamDisabled(t, PARAM_PIECE_COUNT, split != kSplitEqualPieces);
    setParamDisabled(t, PARAM_PIECE_SPACING, split == kSplitOff);

    // Piece colours: the count, then colour k while k is within the count
    setParamDisabled(t, PARAM_PIECE_COLOR_COUNT, !coloredPieces);
    for (int k = 1; k <= kPieceColorCount; ++k)
        setParamDisabled(t, kPieceColors[k - 1], !coloredPieces || colorCount < k);

    // Fibres
    const bool noFibers = fibers == kFibersOff;
    setParamDisabled(t, PARAM_FIBER_DENSITY, noFibers);
    setParamDisabled(t, PARAM_FIBER_LENGTH, noFibers);
    setParamDisabled(t, PARAM_FIBER_OPACITY, noFibers);
    setParamDisabled(t, PARAM_FIBER_COLOR, noFibers);

    // Animation, shadow and weave
    setParamDisabled(t, PARAM_HOLD_FRAMES, peelMode != kPeelSnapToPieces);
    setParamDisabled(t, PARAM_SHADOW_WIDTH, shadowAmount <= 0.0);
    setParamDisabled(t, PARAM_WEAVE_SCALE, weaveAmount <= 0.0);

    if (out_data)
        out_data->out_flags |= PF_OutFlag_REFRESH_UI;
    return PF_Err_NONE;
}

}  // namespace gluvane
