// Suite access for one command. AEGP_SuiteHandler acquires each suite from
// the host's basic suite the first time it is asked for, keeps it for the
// rest of its life and releases everything it acquired when destroyed; a
// suite that the host cannot supply is thrown as the integer error
// PF_Err_MISSING_SUITE (516). ScopedSuite (ScopedSuite.h) holds one suite for
// a block instead.
#pragma once

#include "PF_Suites.h"

// SuiteInfo: name, version and cache slot of each suite type
template <class Suite>
struct SuiteInfo;

#define GLUVANE_SUITE_INFO(Type, Name, Version, Slot) \
    template <>                                       \
    struct SuiteInfo<Type> {                          \
        static constexpr const char* name = Name;     \
        static constexpr A_long version = Version;    \
        static constexpr int slot = Slot;             \
    };

GLUVANE_SUITE_INFO(PF_ParamUtilsSuite3, PF_PARAM_UTILS_SUITE_NAME, PF_PARAM_UTILS_SUITE_VERSION, 0)
GLUVANE_SUITE_INFO(AEGP_UtilitySuite13, AEGP_UTILITY_SUITE_NAME, AEGP_UTILITY_SUITE_VERSION, 1)
GLUVANE_SUITE_INFO(AEGP_PFInterfaceSuite1, AEGP_PF_INTERFACE_SUITE_NAME,
                   AEGP_PF_INTERFACE_SUITE_VERSION, 2)
GLUVANE_SUITE_INFO(AEGP_LayerSuite15, AEGP_LAYER_SUITE_NAME, AEGP_LAYER_SUITE_VERSION, 3)
GLUVANE_SUITE_INFO(AEGP_CompSuite26, AEGP_COMP_SUITE_NAME, AEGP_COMP_SUITE_VERSION, 4)
GLUVANE_SUITE_INFO(AEGP_ItemSuite14, AEGP_ITEM_SUITE_NAME, AEGP_ITEM_SUITE_VERSION, 5)
GLUVANE_SUITE_INFO(AEGP_DynamicStreamSuite5, AEGP_DYNAMIC_STREAM_SUITE_NAME,
                   AEGP_DYNAMIC_STREAM_SUITE_VERSION, 6)
GLUVANE_SUITE_INFO(AEGP_StreamSuite11, AEGP_STREAM_SUITE_NAME, AEGP_STREAM_SUITE_VERSION, 7)
GLUVANE_SUITE_INFO(AEGP_MaskOutlineSuite5, AEGP_MASK_OUTLINE_SUITE_NAME,
                   AEGP_MASK_OUTLINE_SUITE_VERSION, 8)
GLUVANE_SUITE_INFO(PF_WorldSuite2, PF_WORLD_SUITE_NAME, PF_WORLD_SUITE_VERSION, 9)
GLUVANE_SUITE_INFO(PF_Iterate8Suite2, PF_ITERATE8_SUITE_NAME, PF_ITERATE8_SUITE_VERSION, 10)
GLUVANE_SUITE_INFO(PF_Iterate16Suite2, PF_ITERATE16_SUITE_NAME, PF_ITERATE16_SUITE_VERSION, 11)
GLUVANE_SUITE_INFO(PF_IterateFloatSuite2, PF_ITERATE_FLOAT_SUITE_NAME,
                   PF_ITERATE_FLOAT_SUITE_VERSION, 12)

#undef GLUVANE_SUITE_INFO

// AEGP_SuiteHandler Definition
class AEGP_SuiteHandler {
public:
    // basic may be null: every suite is then missing
    explicit AEGP_SuiteHandler(const PF_BasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    // Any suite with a SuiteInfo, acquired on first use; never null
    template <class Suite>
    const Suite* Get() const {
        using Info = SuiteInfo<Suite>;
        return static_cast<const Suite*>(Acquire(Info::slot, Info::name, Info::version));
    }

    const PF_ParamUtilsSuite3* ParamUtilsSuite3() const { return Get<PF_ParamUtilsSuite3>(); }
    const AEGP_UtilitySuite13* UtilitySuite13() const { return Get<AEGP_UtilitySuite13>(); }
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() const {
        return Get<AEGP_PFInterfaceSuite1>();
    }
    const AEGP_LayerSuite15* LayerSuite15() const { return Get<AEGP_LayerSuite15>(); }
    const AEGP_CompSuite26* CompSuite26() const { return Get<AEGP_CompSuite26>(); }
    const AEGP_ItemSuite14* ItemSuite14() const { return Get<AEGP_ItemSuite14>(); }
    const AEGP_DynamicStreamSuite5* DynamicStreamSuite5() const {
        return Get<AEGP_DynamicStreamSuite5>();
    }
    const AEGP_StreamSuite11* StreamSuite11() const { return Get<AEGP_StreamSuite11>(); }
    const AEGP_MaskOutlineSuite5* MaskOutlineSuite5() const {
        return Get<AEGP_MaskOutlineSuite5>();
    }

    // Throws PF_Err_MISSING_SUITE as a PF_Err
    [[noreturn]] static void MissingSuiteError();

    static constexpr int kSlotCount = 13;

private:
    const void* Acquire(int slot, const char* name, A_long version) const;

    struct Slot {
        const void* suite;
        const char* name;
        A_long version;
    };
    const PF_BasicSuite* basic;
    // Suites by slot, and the slots in the order of acquisition
    mutable Slot slots[kSlotCount];
    mutable int order[kSlotCount];
    mutable int acquiredCount = 0;
};
