// The entry point's rule for null records: a command sent without a record
// that it reads fails with PF_Err_INTERNAL and writes nothing; a null record
// that it does not read is no error.
#include "Gluvane/Gluvane.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

namespace gluvane_test {
namespace {

TEST(NullRecords, CommandsFailWithoutTheRecordsTheyRead) {
    PF_InData in{};  // no suites and no callbacks: only commands that fail early may see it
    PF_ParamDef* paramArray[1] = {nullptr};
    int extraRecord = 0;
    enum Null {
        kNone = 0,
        kIn = 1,
        kOut = 2,
        kParams = 4,
        kExtra = 8
    };
    struct Case {
        const char* name;
        PF_Cmd cmd;
        unsigned nulls;
        PF_Err expected;
    };
    const Case cases[] = {
        {"about without output record", PF_Cmd_ABOUT, kOut, PF_Err_INTERNAL},
        {"about reads only the output record", PF_Cmd_ABOUT, kIn | kParams | kExtra, PF_Err_NONE},
        {"global set-up without input record", PF_Cmd_GLOBAL_SETUP, kIn, PF_Err_INTERNAL},
        {"global set-up without output record", PF_Cmd_GLOBAL_SETUP, kOut, PF_Err_INTERNAL},
        {"parameter set-up without input record", PF_Cmd_PARAMS_SETUP, kIn, PF_Err_INTERNAL},
        {"parameter set-up without output record", PF_Cmd_PARAMS_SETUP, kOut, PF_Err_INTERNAL},
        {"user change without parameters", PF_Cmd_USER_CHANGED_PARAM, kParams, PF_Err_INTERNAL},
        {"user change without extra record", PF_Cmd_USER_CHANGED_PARAM, kExtra, PF_Err_INTERNAL},
        {"interface update without parameters", PF_Cmd_UPDATE_PARAMS_UI, kParams, PF_Err_INTERNAL},
        {"pre-render without input record", PF_Cmd_SMART_PRE_RENDER, kIn, PF_Err_INTERNAL},
        {"pre-render without extra record", PF_Cmd_SMART_PRE_RENDER, kExtra, PF_Err_INTERNAL},
        {"render without output record", PF_Cmd_SMART_RENDER, kOut, PF_Err_INTERNAL},
        {"render without extra record", PF_Cmd_SMART_RENDER, kExtra, PF_Err_INTERNAL},
        {"unhandled command reads nothing", 99, kIn | kOut | kParams | kExtra, PF_Err_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_OutData out = filledOutData();
        const PF_Err err =
            EffectMain(c.cmd, (c.nulls & kIn) ? nullptr : &in, (c.nulls & kOut) ? nullptr : &out,
                       (c.nulls & kParams) ? nullptr : paramArray, nullptr,
                       (c.nulls & kExtra) ? nullptr : &extraRecord);
        EXPECT_EQ(err, c.expected);
        if (c.expected != PF_Err_NONE) {
            EXPECT_TRUE(sameBytes(out, filledOutData())) << "a failed command wrote its output";
        }
    }
}

}  // namespace
}  // namespace gluvane_test
