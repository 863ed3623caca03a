#pragma once

// Internal to the host library: the C-callable functions that the plug-in
// reaches, and the records that tie an opaque handle back to its Host.

#include "host/Host.h"

#include <new>

struct PF_ProgressInfo_ {
    host::Host* host;
};

struct PF_PluginData_ {
    host::Host* host;
};

namespace host {

// A host function as the plug-in reaches it: the same function, from which no
// C++ exception crosses into the plug-in. Running out of memory answers
// PF_Err_OUT_OF_MEMORY, any other exception PF_Err_INTERNAL. Every callback
// and suite table hands out `guarded<&function>`.
template <auto Function>
struct Guard;

template <typename... Args, A_Err (*Function)(Args...)>
struct Guard<Function> {
    static A_Err call(Args... args) noexcept {
        try {
            return Function(args...);
        } catch (const std::bad_alloc&) {
            return PF_Err_OUT_OF_MEMORY;
        } catch (...) {
            return PF_Err_INTERNAL;
        }
    }
};

template <auto Function>
inline constexpr auto guarded = &Guard<Function>::call;

struct Callbacks {
    // The basic suite through which every other suite is acquired.
    static const PF_BasicSuite* basicSuite();
    static const PF_UtilCallbacks* utilCallbacks();
    static PF_InteractCallbacks interactCallbacks();
    // Offers every suite the host implements.
    static void offerSuites(SuiteRegistry& registry);

    static PF_Err registration(PF_PluginDataPtr handle, const A_char* name, const A_char* matchName,
                               const A_char* category, const A_char* entryPoint, A_long kind,
                               A_long apiMajor, A_long apiMinor, A_long reservedInfo,
                               const A_char* supportUrl);

    // Input record callbacks.
    static PF_Err addParam(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDefPtr def);
    static PF_Err checkoutParam(PF_ProgPtr effectRef, PF_ParamIndex index, A_long time,
                                A_long timeStep, A_u_long timeScale, PF_ParamDef* param);
    static PF_Err checkinParam(PF_ProgPtr effectRef, PF_ParamDef* param);
    static A_long ansiSprintf(A_char* buffer, const A_char* format, ...);

    // Basic suite.
    static A_Err acquireSuite(const A_char* name, A_long version, const void** suite);
    static A_Err releaseSuite(const A_char* name, A_long version);

    // "AEGP Utility Suite" 13
    static A_Err registerWithAEGP(AEGP_GlobalRefcon globalRefcon, const A_char* pluginName,
                                  AEGP_PluginID* pluginId);
    static A_Err startUndoGroup(const A_char* undoName);
    static A_Err endUndoGroup();

    // "PF Param Utils Suite" 3
    static PF_Err updateParamUI(PF_ProgPtr effectRef, PF_ParamIndex index, const PF_ParamDef* def);

    // "PF World Suite" 2
    static PF_Err getPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format);

    // The iterate suites, one per pixel type.
    template <typename Pixel, typename Fn>
    static PF_Err iterate(PF_InData* inData, A_long progressBase, A_long progressFinal,
                          PF_EffectWorld* src, const PF_LRect* area, void* refcon, Fn pixFn,
                          PF_EffectWorld* dst);

    static Host* fromEffectRef(PF_ProgPtr effectRef);

    // Changed parameters and the Create button --------------------------------

    // "AEGP PF Interface Suite" 1 (InterfaceSuite.cpp)
    static void offerInterfaceSuite(SuiteRegistry& registry);
    static A_Err getEffectLayer(PF_ProgPtr effectRef, AEGP_LayerH* layer);

    // "AEGP Layer Suite" 15, "AEGP Comp Suite" 26, "AEGP Item Suite" 14
    // (CompSuites.cpp)
    static void offerCompSuites(SuiteRegistry& registry);
    static A_Err getLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp);
    static A_Err isAddLayerValid(AEGP_ItemH item, AEGP_CompH comp, A_Boolean* valid);
    static A_Err addLayer(AEGP_ItemH item, AEGP_CompH comp, AEGP_LayerH* addedLayer);
    static A_Err getItemFromComp(AEGP_CompH comp, AEGP_ItemH* item);
    static A_Err getCompFramerate(AEGP_CompH comp, A_FpLong* fps);
    static A_Err createComp(AEGP_ItemH parentFolder, const A_UTF16Char* name, A_long width,
                            A_long height, const A_Ratio* pixelAspectRatio, const A_Time* duration,
                            const A_Ratio* framerate, AEGP_CompH* newComp);
    static A_Err getItemDimensions(AEGP_ItemH item, A_long* width, A_long* height);
    static A_Err getItemDuration(AEGP_ItemH item, A_Time* duration);
    static A_Err getItemPixelAspectRatio(AEGP_ItemH item, A_Ratio* pixelAspectRatio);
};

}  // namespace host
