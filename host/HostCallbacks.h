#pragma once

// Internal to the host library: the C-callable functions that the plug-in
// reaches, and the records that tie an opaque handle back to its Host.

#include "host/Host.h"

struct PF_ProgressInfo_ {
    host::Host* host;
};

struct PF_PluginData_ {
    host::Host* host;
};

namespace host {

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
};

}  // namespace host
