// Path acquisition through the stand-in host's stream suites: the first
// shape path, its value over time, placement, faults and hostile outlines,
// with every stream reference and value given back.

#include "FrameSetupSupport.h"
#include "Gluvane/GeometrySetup.h"
#include "Gluvane/Gluvane.h"
#include "Gluvane/PathAcquisition.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/Polyline.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gluvane_test {
namespace {

using namespace gluvane;
using Key = host::Animated<host::Outline>::Key;

// Fixture for path acquisition tests. Each test gets its own RenderDefs bound to the host and a
// global plugin id of 7. TearDown puts back the id that was there before, so tests that change it,
// such as the no-id case, do not affect other tests.
class PathAcquisitionTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The defs are built only after the base SetUp has run, because they are made from the
        // fixture's host.
        defs = std::make_unique<RenderDefs>(host);
        savedId = g_gluvane_plugin_id;
        // AcquirePath gives no path when the id is 0, as NoPluginIdOrNoShapeGivesNoPath shows, so
        // every test starts with a nonzero id.
        g_gluvane_plugin_id = 7;
    }
    void TearDown() override { g_gluvane_plugin_id = savedId; }

    // Acquires the path at time t; nothing may be left held afterwards.
    bool acquire(A_long t = 0) {
        // The leak checks run while this scope is still open. So everything taken during the call
        // must be given back by AcquirePath itself, not by the scope closing.
        host::Host::CommandScope scope(host);
        PF_InData in = host.makeInData();
        // The same member path is used for every call, so each test reads the result of its own
        // most recent acquire. The fault tests also depend on a failed call leaving it empty.
        const bool usable = AcquirePath(in, t, defs->defs, path);
        // Runs after every acquire, whether it succeeds or fails, so every case in the fault and
        // hostile tables is also a leak check.
        expectNothingHeld();
        return usable;
    }

    void expectNothingHeld() {
        const host::FrameHost& f = host.frame();
        EXPECT_EQ(f.liveStreamRefs, 0) << "stream references leaked";
        // Null values are counted apart from ordinary values, and both counts must be zero.
        EXPECT_EQ(f.liveValues + f.liveNullValues, 0) << "stream values leaked";
        EXPECT_EQ(f.strayDisposals, 0) << "disposed twice or never handed out";
        expectSuitesBalanced(host);
    }

    std::unique_ptr<RenderDefs> defs;
    PathPoints path;
    AEGP_PluginID savedId = 0;
};

// Builds a polygon outline from layer-centred vertices. The outline is open unless false is
// passed, and a closed outline gains a point back at vertex 0.
host::Outline Line(std::vector<std::pair<double, double>> pts, bool open = true) {
    return host::polygonOutline(pts, open);
}

TEST_F(PathAcquisitionTest, VertexCountsAndClosing) {
    struct Case {
        host::Outline outline;
        bool usable;
        std::size_t points;
        bool closed;
    };
    const Case cases[] = {
        {Line({{0, 0}}), false, 0, false},                 // one vertex: no segment
        {Line({{0, 0}, {100, 0}}), true, 2, false},        // one straight segment
        {Line({{0, 0}, {100, 0}}, false), true, 3, true},  // closed: back to vertex 0
        {Line({}), false, 0, false},
    };
    for (const Case& c : cases) {
        host::Project fresh;
        // Each case gets a fresh project, because the first shape found wins and a layer left from
        // an earlier case would be read instead.
        host.project() = std::move(fresh);
        host::addShapeLayer(host.project(), {Key{0, c.outline}});
        SCOPED_TRACE(c.outline.vertices.size());
        EXPECT_EQ(acquire(), c.usable);
        // This is an ASSERT, not an EXPECT, because the checks below index into points[1] and
        // back().
        ASSERT_EQ(path.points.size(), c.points);
        if (c.usable) {
            EXPECT_EQ(path.closed, c.closed);
            // Layer-centred vertices, placed on the 1920 x 1080 layer
            EXPECT_DOUBLE_EQ(path.points[0].x, 960.0);
            EXPECT_DOUBLE_EQ(path.points[0].y, 540.0);
            EXPECT_DOUBLE_EQ(path.points[1].x, 1060.0);
            EXPECT_DOUBLE_EQ(path.points.back().x, c.closed ? 960.0 : 1060.0);
        }
    }
}

TEST_F(PathAcquisitionTest, ReadsTheOutlineAtTheRenderTimeAndScale) {
    host::addShapeLayer(host.project(),
                        {Key{0, Line({{0, 0}, {100, 0}})}, Key{10, Line({{0, 0}, {100, 200}})}});
    // Halfway between the keys at times 0 and 10, the end vertex's y is 100. Adding the layer
    // centre gives 540 + 100 = 640.
    ASSERT_TRUE(acquire(5));
    EXPECT_DOUBLE_EQ(path.points.back().x, 1060.0);
    EXPECT_DOUBLE_EQ(path.points.back().y, 640.0);
    // Past the last key the outline stays at that key: 540 + 200 = 740.
    ASSERT_TRUE(acquire(25));  // after the last key: held
    EXPECT_DOUBLE_EQ(path.points.back().y, 740.0);

    // Half resolution: every point halved per axis
    host.settings().downsampleX = {1, 2};
    // X is downsampled by 1/2 and Y by 1/4. So (960,540) becomes (480,135), and 1060 becomes 530.
    host.settings().downsampleY = {1, 4};
    ASSERT_TRUE(acquire(0));
    EXPECT_DOUBLE_EQ(path.points[0].x, 480.0);
    EXPECT_DOUBLE_EQ(path.points[0].y, 135.0);
    EXPECT_DOUBLE_EQ(path.points.back().x, 530.0);
}

TEST_F(PathAcquisitionTest, FlattensACubicPath) {
    // M 160 760 C 560 160 1360 1000 1760 320: ends where it should, with its
    // midpoint on the curve
    host::addShapeLayer(
        host.project(),
        {Key{0, host::cubicOutline(160, 760, {{560, 160, 1360, 1000, 1760, 320}}, 1920, 1080)}});
    ASSERT_TRUE(acquire());
    EXPECT_DOUBLE_EQ(path.points.front().x, 160.0);
    EXPECT_DOUBLE_EQ(path.points.front().y, 760.0);
    EXPECT_DOUBLE_EQ(path.points.back().x, 1760.0);
    EXPECT_DOUBLE_EQ(path.points.back().y, 320.0);
    // More than 20 points shows the curve was split into pieces rather than kept as a single
    // chord.
    EXPECT_GT(path.points.size(), 20u);
    double nearest = 1e9;
    for (const Vec2& p : path.points)
        nearest = std::min(nearest, std::hypot(p.x - 960.0, p.y - 570.0));
    EXPECT_LT(nearest, 5.0);
}

TEST_F(PathAcquisitionTest, FirstShapeWithinTheDepthLimit) {
    // Twelve nested groups are searched, thirteen are not
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}})}}, 12);
    EXPECT_TRUE(acquire());
    host.project() = host::Project{};
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}})}}, 13);
    EXPECT_FALSE(acquire());

    // Two shapes: the first in depth-first order wins
    host.project() = host::Project{};
    host::Layer& layer = host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}})}});
    auto second = std::make_unique<host::Stream>();
    second->matchName = "ADBE Vector Shape";
    second->outline.keys = {Key{0, Line({{0, 0}, {-300, 0}})}};
    // A second shape is added to the innermost group after the first. Its end would be at x = 960
    // - 300 = 660, so an end at 1060 proves the first shape was taken.
    layer.root.children.back()->children.push_back(std::move(second));
    ASSERT_TRUE(acquire());
    EXPECT_DOUBLE_EQ(path.points.back().x, 1060.0);
}

TEST_F(PathAcquisitionTest, NoPluginIdOrNoShapeGivesNoPath) {
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}})}});
    g_gluvane_plugin_id = 0;
    EXPECT_FALSE(acquire());
    g_gluvane_plugin_id = 7;
    // With the root's children removed the layer has no shape group, so the search finds nothing,
    // even though the plugin id is valid again.
    host.project().effectLayer->root.children.clear();  // a layer without a shape group
    EXPECT_FALSE(acquire());
}

TEST_F(PathAcquisitionTest, EveryHostFaultEndsWithoutAPathAndLeaksNothing) {
    struct Case {
        const char* function;
        host::CallFault fault;
    };
    const host::CallFault null = host::nullResultCall(0);
    const Case cases[] = {
        {"AEGP_GetNewStreamRefForLayer", host::failingCall(1, 3)},
        {"AEGP_GetNewStreamRefForLayer", null},
        {"AEGP_GetNumStreamsInGroup", host::failingCall(2, 3)},
        {"AEGP_GetNewStreamRefByIndex", host::failingCall(3, 3)},
        {"AEGP_GetNewStreamRefByIndex", null},
        {"AEGP_GetMatchName", host::failingCall(4, 3)},
        {"AEGP_GetStreamGroupingType", host::failingCall(2, 3)},
        {"AEGP_GetNewStreamValue", host::failingCall(1, 3)},
        {"AEGP_GetNewStreamValue", null},
        {"AEGP_IsMaskOutlineOpen", host::failingCall(1, 3)},
        {"AEGP_GetMaskOutlineNumSegments", host::failingCall(1, 3)},
        {"AEGP_GetMaskOutlineVertexInfo", host::failingCall(1, 3)},
        {"AEGP_GetMaskOutlineVertexInfo", host::failingCall(3, 3)},
    };
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}, {100, 100}})}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Each case makes only one named host function misbehave. Every case must end with no
        // path, an empty points vector and nothing left held.
        host.injectFault(c.function, c.fault);
        EXPECT_FALSE(acquire());
        EXPECT_TRUE(path.points.empty());
        // The default CallFault clears the fault, so the next case sees only its own fault.
        host.injectFault(c.function, host::CallFault{});
    }
    // The effect layer lookup of the interface suite
    for (const host::CallFault& fault : {host::failingCall(0, 3), null}) {
        host.injectFault("AEGP_GetEffectLayer", fault);
        EXPECT_FALSE(acquire());
        EXPECT_TRUE(path.points.empty());
        host.injectFault("AEGP_GetEffectLayer", host::CallFault{});
    }
    // A clean acquire at the end shows that clearing the faults left the host fully working.
    EXPECT_TRUE(acquire());
}

TEST_F(PathAcquisitionTest, MissingSuiteThrowsAndLeaksNothing) {
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}})}});
    const std::pair<const char*, A_long> suites[] = {
        {AEGP_PF_INTERFACE_SUITE_NAME, AEGP_PF_INTERFACE_SUITE_VERSION},
        {AEGP_DYNAMIC_STREAM_SUITE_NAME, AEGP_DYNAMIC_STREAM_SUITE_VERSION},
        {AEGP_STREAM_SUITE_NAME, AEGP_STREAM_SUITE_VERSION},
        {AEGP_MASK_OUTLINE_SUITE_NAME, AEGP_MASK_OUTLINE_SUITE_VERSION},
    };
    for (const auto& [name, version] : suites) {
        SCOPED_TRACE(name);
        // Each suite is withdrawn from a new Host of its own, so the fixture's host keeps all of
        // its suites.
        host::Host h(GLUVANE_PLUGIN_PATH);
        RenderDefs d(h);
        host::addShapeLayer(h.project(), {Key{0, Line({{0, 0}, {100, 0}})}});
        h.suites().withdraw(name, version);
        host::Host::CommandScope scope(h);
        PF_InData in = h.makeInData();
        PathPoints p;
        try {
            AcquirePath(in, 0, d.defs, p);
            // Reaching this line means AcquirePath returned normally instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (PF_Err err) {
            // A missing suite is reported by throwing a PF_Err, and the thrown value must be
            // PF_Err_MISSING_SUITE. Even so, no stream refs or values may still be live.
            EXPECT_EQ(err, PF_Err_MISSING_SUITE);
        }
        EXPECT_EQ(h.frame().liveStreamRefs, 0);
        EXPECT_EQ(h.frame().liveValues, 0);
        expectSuitesBalanced(h);
    }
}

TEST_F(PathAcquisitionTest, HostilePaths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    host::Outline bad = Line({{0, 0}, {100, 0}});
    bad.vertices[1].tanInX = nan;
    host::Outline far = Line({{0, 0}, {inf, 0}});
    // A NaN tangent and an infinite coordinate both make the outline unusable.
    for (const host::Outline& o : {bad, far}) {
        host.project() = host::Project{};
        host::addShapeLayer(host.project(), {Key{0, o}});
        EXPECT_FALSE(acquire());
    }

    // A segment count that lies: the reads past the outline fail
    host.project() = host::Project{};
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {100, 0}})}});
    host::CallFault lie;
    // The host claims the largest A_long as the segment count.
    lie.answer = std::numeric_limits<A_long>::max();
    host.injectFault("AEGP_GetMaskOutlineNumSegments", lie);
    EXPECT_FALSE(acquire());
    // This capacity bound shows no storage was reserved based on the claimed count before the
    // reads past the outline failed.
    EXPECT_LT(path.points.capacity(), std::size_t{1} << 20);
    host.injectFault("AEGP_GetMaskOutlineNumSegments", host::CallFault{});

    // A match name that fills its buffer without an end
    host::CallFault unterminated;
    unterminated.answer = 1;
    host.injectFault("AEGP_GetMatchName", unterminated);
    // The unterminated name must not be taken as a match, so no shape is found.
    EXPECT_FALSE(acquire());
    host.injectFault("AEGP_GetMatchName", host::CallFault{});

    // All points equal: points, but no geometry
    host.project() = host::Project{};
    host::addShapeLayer(host.project(), {Key{0, Line({{5, 5}, {5, 5}, {5, 5}})}});
    // Acquisition succeeds with equal points. It is SetupGeometry that rejects them, by leaving
    // ctx.valid false.
    ASSERT_TRUE(acquire());
    BandContext ctx;
    SetupGeometry(ctx, path.points, path.closed);
    EXPECT_FALSE(ctx.valid);

    // 100,000 vertices of zig-zag
    std::vector<std::pair<double, double>> zig;
    for (int i = 0; i < 100000; ++i)
        zig.emplace_back(-900.0 + i * 0.018, (i % 2) ? 300.0 : -300.0);
    host.project() = host::Project{};
    host::addShapeLayer(host.project(), {Key{0, Line(zig)}});
    ASSERT_TRUE(acquire());
    // The segments are straight, so flattening adds no points: an open outline of 100,000 vertices
    // gives exactly 100,000 points.
    EXPECT_EQ(path.points.size(), 100000u);
}

TEST_F(PathAcquisitionTest, PointCountIsCapped) {
    // Looping curves: a thousand are a usable path of over 40 points a curve,
    // a hundred thousand would flatten to more points than a path may hold
    const auto loops = [](int n) {
        host::Outline o;
        for (int i = 0; i < n; ++i) {
            host::OutlineVertex v;
            // Vertices alternate between x = -800 and x = 800, with tangents of 4000 up and down.
            // This turns every segment into a tall loop, and each loop flattens into many points.
            v.x = (i % 2) ? 800.0 : -800.0;
            v.tanOutY = 4000.0;
            v.tanInY = -4000.0;
            o.vertices.push_back(v);
        }
        return o;
    };
    host::addShapeLayer(host.project(), {Key{0, loops(1000)}});
    ASSERT_TRUE(acquire());
    // 1000 loops flatten to more than 40,000 points and are still accepted.
    EXPECT_GT(path.points.size(), 40u * 1000u);
    host.project() = host::Project{};
    host::addShapeLayer(host.project(), {Key{0, loops(100000)}});
    EXPECT_FALSE(acquire());
    // 100,000 loops would pass the cap, so the path is refused and its points are cleared.
    EXPECT_TRUE(path.points.empty());
}

TEST_F(PathAcquisitionTest, FarTimesKeepTheJitterStepInRange) {
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {400, 0}, {400, 300}})}});
    (*defs)[PARAM_WOBBLE].u.fs_d.value = 10.0;
    (*defs)[PARAM_WOBBLE_RATE].u.fs_d.value = 60.0;
    // With a time scale of 1, the extreme A_long times below become extreme times for the wobble.
    host.settings().timeScale = 1;
    for (A_long t : {std::numeric_limits<A_long>::max(), std::numeric_limits<A_long>::min()}) {
        ASSERT_TRUE(acquire(t));
        const std::vector<Vec2> first = path.points;
        // A second acquire at the same time must give finite points that match the first exactly.
        ASSERT_TRUE(acquire(t));
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_TRUE(std::isfinite(path.points[i].x));
            EXPECT_EQ(path.points[i].x, first[i].x);
        }
    }
}

TEST_F(PathAcquisitionTest, WobbleMovesTheFirstPointAndJittersAlongThePath) {
    host::addShapeLayer(host.project(), {Key{0, Line({{0, 0}, {400, 0}, {400, 300}}, false)}});
    // Wobble is not set at this point, so this first acquire records the points before any wobble.
    ASSERT_TRUE(acquire());
    const std::vector<Vec2> still = path.points;
    (*defs)[PARAM_WOBBLE].u.fs_d.value = 10.0;
    ASSERT_TRUE(acquire(3));
    ASSERT_EQ(path.points.size(), still.size());
    EXPECT_NE(path.points[0].x, still[0].x);
    // The jitter's running distance is measured from the previous point as
    // already displaced: rebuilt from the wobbled vertices (Wobble 10, Wobble
    // Rate 6, Random Seed 0, Width 200, 1920 x 1080, time 3 of 25 per second)
    const double seconds = 3.0 / 25.0;
    // The outline is closed, so index 3 repeats vertex 0 and is given a wobble of its own, for
    // index 3.
    const Vec2 vertices[] = {{0, 0}, {400, 0}, {400, 300}, {0, 0}};
    std::vector<Vec2> placed;
    for (int32_t i = 0; i < 4; ++i)
        placed.push_back(vertices[i] + Vec2{960, 540} + wobbleOffset(i, seconds, 6.0, 10.0, 0));
    std::vector<Vec2> flat{placed[0]};
    for (std::size_t i = 1; i < placed.size(); ++i)
        flattenCubic(placed[i - 1], placed[i - 1], placed[i], placed[i], 0.25, flat);
    // This lambda rebuilds the jitter. The running distance a is summed from either the already
    // moved previous point or the unmoved one. Noise is then sampled at a / 600, with a separate
    // seed and a further 11.3 offset for y.
    const auto jittered = [&flat](bool fromDisplaced) {
        std::vector<Vec2> out = flat;
        double a = 0.0;
        for (std::size_t j = 0; j < out.size(); ++j) {
            if (j > 0) {
                const Vec2 from = fromDisplaced ? out[j - 1] : flat[j - 1];
                a += std::sqrt((flat[j].x - from.x) * (flat[j].x - from.x) +
                               (flat[j].y - from.y) * (flat[j].y - from.y));
            }
            out[j].x += 10.0 * valueNoise1(a / 600.0, 8240u, 0);
            out[j].y += 10.0 * valueNoise1(a / 600.0 + 11.3, 12594u, 0);
        }
        return out;
    };
    const std::vector<Vec2> expected = jittered(true), undisplaced = jittered(false);
    ASSERT_EQ(path.points.size(), expected.size());
    for (std::size_t j = 0; j < expected.size(); ++j) {
        EXPECT_DOUBLE_EQ(path.points[j].x, expected[j].x) << j;
        EXPECT_DOUBLE_EQ(path.points[j].y, expected[j].y) << j;
    }
    // The two ways of measuring the distance differ by more than 1e-6 at the end, so the exact
    // match above shows which one is used.
    EXPECT_GT(std::fabs(undisplaced.back().x - expected.back().x), 1e-6);
    // The closing point carries the wobble of index n, not that of vertex 0
    EXPECT_NE(path.points.back().x, path.points.front().x);
    // Same time, same points
    const std::vector<Vec2> wobbled = path.points;
    ASSERT_TRUE(acquire(3));
    // Acquiring again at the same time must give identical points.
    EXPECT_EQ(path.points[1].x, wobbled[1].x);
    // Time scale 0: the first step, whatever the time
    host.settings().timeScale = 0;
    ASSERT_TRUE(acquire(0));
    const std::vector<Vec2> first = path.points;
    ASSERT_TRUE(acquire(1000));
    // With a time scale of 0, times 0 and 1000 give the same jitter, because every time falls on
    // the first step.
    EXPECT_EQ(path.points[1].y, first[1].y);
}

}  // namespace
}  // namespace gluvane_test
