// Tests of the string table and its lookup.
#include "Gluvane/Gluvane_Strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using namespace gluvane;

namespace {

TEST(StringTable, EntriesStandAtTheirIdsAndAreTerminated) {
    ASSERT_EQ(sizeof(g_strs) / sizeof(g_strs[0]), 149u);
    for (int i = 0; i < 149; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_strs[i].id, i);
        // At most 255 characters, the rest of the array zero.
        const size_t length = strnlen(g_strs[i].text, sizeof(g_strs[i].text));
        ASSERT_LT(length, sizeof(g_strs[i].text));
        for (size_t k = length; k < sizeof(g_strs[i].text); ++k) {
            EXPECT_EQ(g_strs[i].text[k], '\0');
        }
        // Plain printable ASCII; only the description holds a control character.
        for (size_t k = 0; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(g_strs[i].text[k]);
            if (i == STR_DESCRIPTION && c == '\r') {
                continue;
            }
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "character " << k;
        }
        // Every id in the table is found, at its own entry.
        EXPECT_EQ(GetStringPtr(i), g_strs[i].text);
        // Every entry but the empty one names something.
        EXPECT_EQ(length == 0, i == STR_NONE);
    }
}

TEST(StringTable, AboutTextsAndFixedEntries) {
    EXPECT_STREQ(GetStringPtr(STR_NAME), "Gluvane");
    const std::string description = GetStringPtr(STR_DESCRIPTION);
    EXPECT_EQ(description,
              "Draws realistic tape along a path.\r"
              "Draw a path with the pen tool and apply Gluvane to it.");
    EXPECT_EQ(description.size(), 89u);
    EXPECT_EQ(description[34], '\r');
    EXPECT_STREQ(GetStringPtr(STR_CREATE_BUTTON), "Create");
    EXPECT_STREQ(GetStringPtr(68), "Create");
    EXPECT_STREQ(GetStringPtr(148), "Corner Fillet");
    EXPECT_STREQ(GetStringPtr(77), "Light & Shadow");
    EXPECT_STREQ(GetStringPtr(118), "Material & Shape");
}

TEST(StringTable, IdsOutsideTheTableGiveOneEmptyText) {
    const char* const empty = GetStringPtr(-1);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    // The empty entry 0 is a table entry, not the fallback.
    EXPECT_STREQ(GetStringPtr(0), "");
    EXPECT_EQ(GetStringPtr(0), g_strs[0].text);
    EXPECT_NE(GetStringPtr(0), empty);

    for (int id : {-1, -2, -148, 149, 150, 256, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetStringPtr(id), empty);
    }
}

TEST(StringTable, RepeatedTextsStayDistinctEntries) {
    // Names shared by several parameters are separate entries, never merged.
    const struct {
        const char* text;
        int ids[3];
    } shared[] = {
        {"Pieces", {16, 19, -1}},          {"Roughness", {28, 34, 41}},
        {"Roughness Scale", {29, 35, 42}}, {"Jaggedness", {30, 36, -1}},
        {"Notch Depth", {31, 37, -1}},     {"Expansion", {32, 38, -1}},
        {"Opacity", {39, 49, -1}},         {"Fibers", {43, 44, -1}},
    };
    for (const auto& row : shared) {
        SCOPED_TRACE(row.text);
        int found = 0;
        for (const StringEntry& entry : g_strs) {
            found += std::strcmp(entry.text, row.text) == 0;
        }
        int listed = 0;
        for (int id : row.ids) {
            if (id < 0) {
                continue;
            }
            ++listed;
            EXPECT_STREQ(GetStringPtr(id), row.text);
            EXPECT_EQ(GetStringPtr(id), GetStringPtr(id));
            for (int other : row.ids) {
                if (other >= 0 && other != id) {
                    EXPECT_NE(GetStringPtr(id), GetStringPtr(other));
                }
            }
        }
        EXPECT_EQ(found, listed);
    }
}

}  // namespace
