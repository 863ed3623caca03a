// The Create button's artwork composition.
#include "Gluvane/ArtworkButton.h"

#include "Gluvane/Params.h"
#include "Util/SuiteHandler.h"

#include <algorithm>
#include <cmath>

namespace gluvane {
namespace {

// Clamps in double, so that the conversion to an integer is always defined;
// NaN lands on the lower limit.
double clampSize(double size) {
    return std::fmin(std::fmax(size, double(kArtworkMinSize)), double(kArtworkMaxSize));
}

// The name as the host wants it: UTF-16, zero-terminated
struct Utf16Name {
    A_UTF16Char text[sizeof(kArtworkCompName)];
};

constexpr Utf16Name ArtworkCompNameUtf16() {
    Utf16Name name{};
    for (std::size_t i = 0; i < sizeof(kArtworkCompName); ++i)
        name.text[i] = static_cast<A_UTF16Char>(kArtworkCompName[i]);
    return name;
}

}  // namespace

int32_t ArtworkHeight(double width, double masterScale) {
    const double scale = std::fmax(masterScale / 100.0, 0.01);
    return static_cast<int32_t>(clampSize(width * scale + 0.5));
}

int32_t ArtworkWidth(int32_t hostWidth, int32_t height) {
    const double width = hostWidth < kArtworkMinSize ? 8.0 * height : double(hostWidth);
    return static_cast<int32_t>(clampSize(width));
}

A_Ratio ArtworkFrameRate(double fps) {
    if (!std::isfinite(fps) || fps < 1.0)
        fps = 25.0;
    // The numerator stays within its type for any finite rate
    const double num = std::fmin(fps * 1000.0 + 0.5, 2147483647.0);
    return A_Ratio{static_cast<A_long>(num), 1000};
}

PF_Err CreateArtworkComp(PF_InData* in_data, PF_ParamDef* params[]) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const AEGP_PFInterfaceSuite1* pfInterface = suites.PFInterfaceSuite1();

    // The effect's layer, its composition and that composition's item
    AEGP_LayerH effectLayer = nullptr;
    AEGP_CompH hostComp = nullptr;
    AEGP_ItemH hostItem = nullptr;
    PF_Err err = pfInterface->AEGP_GetEffectLayer(in_data->effect_ref, &effectLayer);
    if (!err)
        err = suites.LayerSuite15()->AEGP_GetLayerParentComp(effectLayer, &hostComp);
    if (!err)
        err = suites.CompSuite26()->AEGP_GetItemFromComp(hostComp, &hostItem);
    if (err)
        return err;
    if (!hostComp || !hostItem)
        return PF_Err_NONE;

    // Size: as tall as the tape is wide, as wide as the host composition
    const int32_t height =
        ArtworkHeight(params[PARAM_WIDTH]->u.fs_d.value, params[PARAM_MASTER_SCALE]->u.fs_d.value);
    A_long hostWidth = 0, hostHeight = 0;
    err = suites.ItemSuite14()->AEGP_GetItemDimensions(hostItem, &hostWidth, &hostHeight);
    if (err)
        return err;
    const int32_t width = ArtworkWidth(hostWidth, height);

    // Duration, frame rate and pixel aspect of the host composition
    A_Time duration{0, 1};
    A_FpLong fps = 25.0;
    A_Ratio pixelAspect{1, 1};
    err = suites.ItemSuite14()->AEGP_GetItemDuration(hostItem, &duration);
    if (!err)
        err = suites.CompSuite26()->AEGP_GetCompFramerate(hostComp, &fps);
    if (!err)
        err = suites.ItemSuite14()->AEGP_GetItemPixelAspectRatio(hostItem, &pixelAspect);
    if (err)
        return err;
    if (duration.value <= 0 || duration.scale == 0)
        duration = A_Time{250, 25};
    if (pixelAspect.den == 0)
        pixelAspect = A_Ratio{1, 1};
    const A_Ratio frameRate = ArtworkFrameRate(fps);

    // The composition and its layer, inside one undo group
    const AEGP_UtilitySuite13* utility = suites.UtilitySuite13();
    const AEGP_CompSuite26* comp = suites.CompSuite26();
    const AEGP_LayerSuite15* layer = suites.LayerSuite15();
    static constexpr Utf16Name kName = ArtworkCompNameUtf16();
    err = utility->AEGP_StartUndoGroup(kArtworkUndoName);
    AEGP_CompH newComp = nullptr;
    AEGP_ItemH newItem = nullptr;
    A_Boolean valid = 0;
    AEGP_LayerH newLayer = nullptr;
    if (!err)
        err = comp->AEGP_CreateComp(nullptr, kName.text, width, height, &pixelAspect, &duration,
                                    &frameRate, &newComp);
    if (!err && newComp) {
        err = comp->AEGP_GetItemFromComp(newComp, &newItem);
        if (!err)
            err = layer->AEGP_IsAddLayerValid(newItem, hostComp, &valid);
        if (!err && valid)
            err = layer->AEGP_AddLayer(newItem, hostComp, &newLayer);
    }
    utility->AEGP_EndUndoGroup();
    return err;
}

}  // namespace gluvane
