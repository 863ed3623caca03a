// Suite access: the suite handler and the scoped suite against a fake basic
// suite that records every acquire and release.

#include "Util/ScopedSuite.h"
#include "Util/SuiteHandler.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// FakeBasicSuite: one process-wide host, reset by each test's fixture
struct FakeHost {
    // Suites on offer by (name, version); a null table is offered but empty
    std::map<std::pair<std::string, A_long>, const void*> offered;
    std::vector<std::string> log;  // "+name/version" and "-name/version"
    std::map<std::string, int> held;
    int sprintfCalls = 0;
};
FakeHost* host = nullptr;

std::string Key(const char* name, A_long version) {
    return std::string(name) + "/" + std::to_string(version);
}

A_Err FakeAcquire(const A_char* name, A_long version, const void** suite) {
    host->log.push_back("+" + Key(name, version));
    auto it = host->offered.find({name, version});
    if (it == host->offered.end())
        return 1;
    *suite = it->second;
    ++host->held[Key(name, version)];
    return A_Err_NONE;
}

A_Err FakeRelease(const A_char* name, A_long version) {
    host->log.push_back("-" + Key(name, version));
    --host->held[Key(name, version)];
    return A_Err_NONE;
}

A_long FakeSprintf(A_char* buffer, const A_char* format, ...) {
    ++host->sprintfCalls;
    va_list args;
    va_start(args, format);
    int n = std::vsprintf(buffer, format, args);
    va_end(args);
    return n;
}

const PF_BasicSuite kBasic = {FakeAcquire, FakeRelease};
const PF_UtilCallbacks kUtils = {FakeSprintf};

// Distinct tables to hand out
const AEGP_UtilitySuite13 kUtility = {};
const AEGP_StreamSuite11 kStream = {};
const PF_WorldSuite2 kWorld = {};

class SuiteAccess : public ::testing::Test {
protected:
    void SetUp() override {
        host = &fake;
        fake.offered[{"AEGP Utility Suite", 13}] = &kUtility;
        fake.offered[{"AEGP Stream Suite", 11}] = &kStream;
        fake.offered[{"PF World Suite", 2}] = &kWorld;
        in.pica_basicP = &kBasic;
        in.utils = &kUtils;
    }
    void TearDown() override {
        // Every acquire was balanced by one release
        for (const auto& h : fake.held)
            EXPECT_EQ(h.second, 0) << h.first;
        host = nullptr;
    }
    // Runs f and returns the PF_Err that it throws, or -1
    static PF_Err Thrown(const std::function<void()>& f) {
        try {
            f();
        } catch (PF_Err err) {
            return err;
        }
        return -1;
    }

    FakeHost fake;
    PF_InData in{};
    PF_OutData out{};
};

TEST_F(SuiteAccess, HandlerAcquiresOnFirstUseAndCaches) {
    {
        AEGP_SuiteHandler suites(&kBasic);
        EXPECT_TRUE(fake.log.empty());
        EXPECT_EQ(suites.UtilitySuite13(), &kUtility);
        EXPECT_EQ(suites.StreamSuite11(), &kStream);
        EXPECT_EQ(suites.UtilitySuite13(), &kUtility);
        EXPECT_EQ(suites.Get<AEGP_StreamSuite11>(), &kStream);
        EXPECT_EQ(fake.log,
                  (std::vector<std::string>{"+AEGP Utility Suite/13", "+AEGP Stream Suite/11"}));
    }
    // Released once each, the last acquired first
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"+AEGP Utility Suite/13", "+AEGP Stream Suite/11",
                                        "-AEGP Stream Suite/11", "-AEGP Utility Suite/13"}));
}

TEST_F(SuiteAccess, HandlerAsksForEachSuiteByItsNameAndVersion) {
    AEGP_SuiteHandler suites(&kBasic);
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { suites.ParamUtilsSuite3(); }, "PF Param Utils Suite/3"},
        {[&] { suites.UtilitySuite13(); }, "AEGP Utility Suite/13"},
        {[&] { suites.PFInterfaceSuite1(); }, "AEGP PF Interface Suite/1"},
        {[&] { suites.LayerSuite15(); }, "AEGP Layer Suite/15"},
        {[&] { suites.CompSuite26(); }, "AEGP Comp Suite/26"},
        {[&] { suites.ItemSuite14(); }, "AEGP Item Suite/14"},
        {[&] { suites.DynamicStreamSuite5(); }, "AEGP Dynamic Stream Suite/5"},
        {[&] { suites.StreamSuite11(); }, "AEGP Stream Suite/11"},
        {[&] { suites.MaskOutlineSuite5(); }, "AEGP Mask Outline Suite/5"},
        {[&] { suites.Get<PF_WorldSuite2>(); }, "PF World Suite/2"},
        {[&] { suites.Get<PF_Iterate8Suite2>(); }, "PF Iterate8 Suite/2"},
        {[&] { suites.Get<PF_Iterate16Suite2>(); }, "PF iterate16 Suite/2"},
        {[&] { suites.Get<PF_IterateFloatSuite2>(); }, "PF iterateFloat Suite/2"},
    };
    for (const auto& c : cases) {
        fake.log.clear();
        Thrown(c.first);
        ASSERT_FALSE(fake.log.empty()) << c.second;
        EXPECT_EQ(fake.log.front(), "+" + c.second);
    }
}

TEST_F(SuiteAccess, HandlerThrows516ForAMissingSuite) {
    // Not offered, offered without a table, and no basic suite at all
    fake.offered[{"AEGP Layer Suite", 15}] = nullptr;
    {
        AEGP_SuiteHandler suites(&kBasic);
        EXPECT_EQ(Thrown([&] { suites.ItemSuite14(); }), PF_Err_MISSING_SUITE);
        EXPECT_EQ(Thrown([&] { suites.LayerSuite15(); }), PF_Err_MISSING_SUITE);
        // A failed suite is asked for again on the next use
        EXPECT_EQ(Thrown([&] { suites.ItemSuite14(); }), PF_Err_MISSING_SUITE);
    }
    EXPECT_EQ(fake.log, (std::vector<std::string>{"+AEGP Item Suite/14", "+AEGP Layer Suite/15",
                                                  "-AEGP Layer Suite/15", "+AEGP Item Suite/14"}));
    AEGP_SuiteHandler none(nullptr);
    EXPECT_EQ(Thrown([&] { none.UtilitySuite13(); }), PF_Err_MISSING_SUITE);
    EXPECT_EQ(Thrown([] { AEGP_SuiteHandler::MissingSuiteError(); }), 516);
}

TEST_F(SuiteAccess, HandlerReleasesWhenAnErrorUnwinds) {
    // A command that used two suites and then met a missing one
    PF_Err err = Thrown([&] {
        AEGP_SuiteHandler suites(&kBasic);
        suites.UtilitySuite13();
        suites.StreamSuite11();
        suites.MaskOutlineSuite5();
    });
    EXPECT_EQ(err, PF_Err_MISSING_SUITE);
    EXPECT_EQ(fake.held["AEGP Utility Suite/13"], 0);
    EXPECT_EQ(fake.held["AEGP Stream Suite/11"], 0);
    EXPECT_EQ(fake.log.back(), "-AEGP Utility Suite/13");
}

TEST_F(SuiteAccess, ScopedSuiteHoldsForItsBlock) {
    {
        ScopedSuite<PF_WorldSuite2> world(&in, &out);
        EXPECT_EQ(world.get(), &kWorld);
        EXPECT_EQ(fake.held["PF World Suite/2"], 1);
    }
    EXPECT_EQ(fake.held["PF World Suite/2"], 0);
    EXPECT_EQ(out.out_flags, 0);
    EXPECT_EQ(out.return_msg[0], '\0');
}

TEST_F(SuiteAccess, ScopedSuitesReleaseInReverseOrderWhenOneIsMissing) {
    // The render's pattern: world, then the iterate suites; 16-bit is missing
    fake.offered[{"PF Iterate8 Suite", 2}] = &kWorld;
    out.out_flags = PF_OutFlag_NON_PARAM_VARY;
    PF_Err err = Thrown([&] {
        ScopedSuite<PF_WorldSuite2> world(&in, &out);
        ScopedSuite<PF_Iterate8Suite2> it8(&in, &out);
        ScopedSuite<PF_Iterate16Suite2> it16(&in, &out);
        ADD_FAILURE() << "not reached";
    });
    EXPECT_EQ(err, PF_Err_SUITE_NOT_ACQUIRED);
    EXPECT_EQ(err, 13);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"+PF World Suite/2", "+PF Iterate8 Suite/2",
                                                  "+PF iterate16 Suite/2", "-PF Iterate8 Suite/2",
                                                  "-PF World Suite/2"}));
    // Flag added to what was there; message written through the host
    EXPECT_EQ(out.out_flags, PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(fake.sprintfCalls, 1);
}

TEST_F(SuiteAccess, ScopedSuiteFailureWithoutOutputRecordOrCallbacks) {
    // No output record: nothing to report into, still 13
    EXPECT_EQ(Thrown([&] { ScopedSuite<PF_Iterate16Suite2> s(&in, nullptr); }), 13);
    EXPECT_EQ(fake.sprintfCalls, 0);

    // No sprintf callback: the message is still written, terminated
    in.utils = nullptr;
    std::memset(out.return_msg, 'x', sizeof(out.return_msg));
    EXPECT_EQ(Thrown([&] { ScopedSuite<PF_IterateFloatSuite2> s(&in, &out); }), 13);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);

    // No input record or basic suite at all
    PF_OutData out2{};
    EXPECT_EQ(Thrown([&] { ScopedSuite<PF_WorldSuite2> s(nullptr, &out2); }), 13);
    EXPECT_STREQ(out2.return_msg, "Not able to acquire AEFX Suite.");
}

}  // namespace
