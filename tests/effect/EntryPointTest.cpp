// The plug-in's two entry points, driven through the stand-in host as the
// host application drives them: registration, About, global set-up and the
// commands that have no handler.

#include "Gluvane/Gluvane.h"
#include "HostFixture.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace gluvane;

namespace {

using gluvane_test::expectSuitesBalanced;
using gluvane_test::filledOutData;
using gluvane_test::sameBytes;

constexpr A_u_long kVersionWord = 0x00080601;
constexpr PF_OutFlags kOutFlags = 0x06000204;
constexpr PF_OutFlags2 kOutFlags2 = 0x08001408;

class EntryPointTest : public gluvane_test::HostTest {
protected:
    // Global set-up into a fresh output record; returns the command's result.
    PF_Err globalSetup(PF_OutData& out) { return host.send(PF_Cmd_GLOBAL_SETUP, out); }

    // Global set-up that succeeds, leaving the plug-in holding a known id.
    AEGP_PluginID registerOnce() {
        PF_OutData out = filledOutData();
        EXPECT_EQ(globalSetup(out), PF_Err_NONE);
        const std::vector<host::PluginIdRequest> requests = host.pluginIdRequests();
        return requests.empty() ? 0 : requests.back().issued;
    }

    // The output record of global set-up: its three words set, every other
    // byte as it was.
    static void expectSetupWords(const PF_OutData& out) {
        PF_OutData expected = filledOutData();
        expected.my_version = kVersionWord;
        expected.out_flags = kOutFlags;
        expected.out_flags2 = kOutFlags2;
        EXPECT_EQ(out.my_version, kVersionWord);
        EXPECT_EQ(out.out_flags, kOutFlags);
        EXPECT_EQ(out.out_flags2, kOutFlags2);
        EXPECT_TRUE(sameBytes(out, expected)) << "global set-up wrote outside its three words";
    }
};

// Registration ----------------------------------------------------------------

TEST_F(EntryPointTest, RegistrationHandsOverTheEffectsDataInOneCall) {
    ASSERT_EQ(host.readRegistration(), PF_Err_NONE);

    const host::Registration& r = host.registration();
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.handle, host.registrationHandle());
    EXPECT_EQ(r.name, "Gluvane");
    EXPECT_EQ(r.matchName, "Quenlatch Gluvane");
    EXPECT_EQ(r.category, "Gluvane");
    EXPECT_EQ(r.entryPoint, "EffectMain");
    EXPECT_EQ(r.kind, 0x65464B54);  // 'eFKT'
    EXPECT_EQ(r.apiMajor, 13);
    EXPECT_EQ(r.apiMinor, 29);
    EXPECT_EQ(r.reservedInfo, 8);
    EXPECT_EQ(r.supportUrl, "");
    // Registration reaches for no suite.
    EXPECT_TRUE(host.suites().requested().empty());
}

TEST_F(EntryPointTest, RegistrationReturnsTheCallbacksResultUnchanged) {
    const PF_Err results[] = {1, 4, 516, -1, INT_MIN, INT_MAX};
    for (PF_Err result : results) {
        SCOPED_TRACE(result);
        host::Host h(GLUVANE_PLUGIN_PATH);
        h.faults().registrationCallbackResult = result;
        EXPECT_EQ(h.readRegistration(), result);
        EXPECT_EQ(h.registration().calls, 1);
    }
}

// A host that hands over no callback gets an error instead of a crash.
TEST(RegistrationDirect, MissingCallbackIsAnErrorNotACrash) {
    EXPECT_NE(PluginDataEntryFunction2(nullptr, nullptr, nullptr, nullptr, nullptr), PF_Err_NONE);
}

// About -----------------------------------------------------------------------

TEST_F(EntryPointTest, AboutWritesNameVersionAndDescription) {
    PF_OutData out = filledOutData('#');
    ASSERT_EQ(host.send(PF_Cmd_ABOUT, out), PF_Err_NONE);

    const std::string expected =
        "Gluvane v1.0.0\r"
        "Draws realistic tape along a path.\r"
        "Draw a path with the pen tool and apply Gluvane to it.";
    ASSERT_EQ(expected.size(), 104u);
    // The text and its terminating zero, over a buffer that held no zero.
    EXPECT_EQ(std::string(out.return_msg, strnlen(out.return_msg, sizeof(out.return_msg))),
              expected);
    EXPECT_EQ(out.return_msg[104], '\0');

    // Nothing else of the record is touched.
    PF_OutData untouched = filledOutData('#');
    std::memcpy(untouched.return_msg, out.return_msg, sizeof(out.return_msg));
    EXPECT_TRUE(sameBytes(out, untouched));
    expectSuitesBalanced(host);
}

// Commands without a handler --------------------------------------------------

TEST_F(EntryPointTest, CommandsWithoutAHandlerSucceedAndChangeNothing) {
    registerOnce();
    const std::optional<AEGP_PluginID> id = host.pluginIdHeld();
    host.suites().resetCounts();
    const std::size_t requestsBefore = host.pluginIdRequests().size();
    const std::size_t paramsBefore = host.params().size();

    std::vector<PF_Cmd> commands = {2, 3, 25, 26, 100, 1000, INT_MAX, -1, -2, -100, INT_MIN};
    for (PF_Cmd c = 5; c <= 12; ++c)
        commands.push_back(c);
    for (PF_Cmd c = 15; c <= 22; ++c)
        commands.push_back(c);

    for (PF_Cmd cmd : commands) {
        SCOPED_TRACE(cmd);
        // Two complementary fills: a bit set or cleared shows in one of them.
        for (unsigned char fill :
             {static_cast<unsigned char>(0xA5), static_cast<unsigned char>(0x5A)}) {
            PF_OutData out = filledOutData(fill);
            EXPECT_EQ(host.send(cmd, out), PF_Err_NONE);
            EXPECT_TRUE(sameBytes(out, filledOutData(fill))) << "output record changed";
        }
        EXPECT_EQ(host.pluginIdHeld(), id);
    }
    EXPECT_EQ(host.pluginIdRequests().size(), requestsBefore);
    EXPECT_EQ(host.params().size(), paramsBefore);
    EXPECT_TRUE(host.suites().requested().empty())
        << "a command without a handler reached for a suite";
}

// Global set-up ---------------------------------------------------------------

TEST_F(EntryPointTest, GlobalSetupReportsVersionAndFlagsAndRegisters) {
    PF_OutData out = filledOutData();
    ASSERT_EQ(globalSetup(out), PF_Err_NONE);
    expectSetupWords(out);

    const std::vector<host::PluginIdRequest> requests = host.pluginIdRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].globalRefcon, nullptr);
    EXPECT_EQ(requests[0].name, "Gluvane");
    EXPECT_EQ(requests[0].result, A_Err_NONE);

    const host::SuiteUse utility = host.suites().use("AEGP Utility Suite", 13);
    EXPECT_EQ(utility.acquires, 1);
    EXPECT_EQ(utility.releases, 1);
    expectSuitesBalanced(host);
}

// The plug-in hands the host the address of its own id, and the host's
// latest answer is what it keeps. The other tests compare the id before and
// after a command, which is only meaningful once this one passes.
TEST_F(EntryPointTest, GlobalSetupKeepsTheHostsLatestIdInItsOwnData) {
    const AEGP_PluginID first = registerOnce();
    ASSERT_NE(first, 0);
    ASSERT_EQ(host.pluginIdHeld(), first)
        << "the id is not kept at the address handed to AEGP_RegisterWithAEGP";
    const AEGP_PluginID second = registerOnce();
    ASSERT_NE(first, second);
    EXPECT_EQ(host.pluginIdHeld(), second);
    expectSuitesBalanced(host);
}

TEST_F(EntryPointTest, GlobalSetupWithoutTheUtilitySuiteFailsAfterSettingTheWords) {
    registerOnce();
    const std::optional<AEGP_PluginID> id = host.pluginIdHeld();
    host.suites().withdraw("AEGP Utility Suite", 13);
    host.suites().resetCounts();

    PF_OutData out = filledOutData();
    EXPECT_EQ(globalSetup(out), 516);
    expectSetupWords(out);
    EXPECT_EQ(host.pluginIdRequests().size(), 1u) << "registered without the suite";
    EXPECT_EQ(host.pluginIdHeld(), id);
    EXPECT_EQ(host.suites().use("AEGP Utility Suite", 13).failedAcquires, 1);
    expectSuitesBalanced(host);
}

TEST_F(EntryPointTest, RefusedRegistrationStillSucceedsAndKeepsTheId) {
    registerOnce();
    const std::optional<AEGP_PluginID> id = host.pluginIdHeld();
    host.faults().refuseRegistration = 7;

    PF_OutData out = filledOutData();
    EXPECT_EQ(globalSetup(out), PF_Err_NONE);
    expectSetupWords(out);
    const std::vector<host::PluginIdRequest> requests = host.pluginIdRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().result, 7);
    EXPECT_EQ(host.pluginIdHeld(), id);
    expectSuitesBalanced(host);
}

// Handlers' results reach the host unchanged ----------------------------------

TEST_F(EntryPointTest, ParameterSetUpFailureIsTheCommandsResult) {
    struct Case {
        int failAt;
        PF_Err error;
    };
    const Case cases[] = {{1, 4}, {57, 516}, {161, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        host.faults().failAddParamAt = c.failAt;
        host.faults().addParamError = c.error;
        PF_OutData out = filledOutData();
        EXPECT_EQ(host.send(PF_Cmd_PARAMS_SETUP, out), c.error);
        EXPECT_EQ(host.addParamCalls(), c.failAt);
        EXPECT_TRUE(sameBytes(out, filledOutData())) << "num_params written after a failure";
    }

    host.faults().failAddParamAt = 0;
    PF_OutData out = filledOutData();
    ASSERT_EQ(host.send(PF_Cmd_PARAMS_SETUP, out), PF_Err_NONE);
    EXPECT_EQ(out.num_params, 162);
    EXPECT_EQ(host.params().size(), 162u);
    expectSuitesBalanced(host);
}

}  // namespace
