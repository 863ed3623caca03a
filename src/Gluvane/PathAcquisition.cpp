// Path acquisition: the first shape path under the effect's layer, read at
// the render time, placed in output pixels with its vertex wobble,
// flattened, and jittered along its length.

#include "Gluvane/PathAcquisition.h"

#include "Gluvane/Gluvane.h"
#include "Gluvane/ParamValues.h"
#include "Gluvane/PreRender.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/Polyline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gluvane {

namespace {

constexpr int32_t kMaxSearchDepth = 12;
constexpr char kShapePathMatchName[] = "ADBE Vector Shape";

// Host objects held for the step ------------------------------------------------
// Each owner disposes what it holds when it goes, on every way out. The stream
// suite is acquired before anything is obtained, so disposal cannot throw.

class StreamRef {
public:
    explicit StreamRef(const AEGP_StreamSuite11* streams) : streams_(streams) {}
    ~StreamRef() {
        if (ref_)
            streams_->AEGP_DisposeStream(ref_);
    }
    StreamRef(const StreamRef&) = delete;
    StreamRef& operator=(const StreamRef&) = delete;

    AEGP_StreamRefH get() const { return ref_; }
    AEGP_StreamRefH* slot() { return &ref_; }
    AEGP_StreamRefH release() {
        AEGP_StreamRefH r = ref_;
        ref_ = nullptr;
        return r;
    }

private:
    const AEGP_StreamSuite11* streams_;
    AEGP_StreamRefH ref_ = nullptr;
};

class StreamValue {
public:
    explicit StreamValue(const AEGP_StreamSuite11* streams) : streams_(streams) {}
    ~StreamValue() {
        if (held_)
            streams_->AEGP_DisposeStreamValue(&value_);
    }
    StreamValue(const StreamValue&) = delete;
    StreamValue& operator=(const StreamValue&) = delete;

    // Reads the stream's value at `time`; the value is held (and disposed)
    // whenever the host reports success, even with a null outline.
    A_Err read(AEGP_StreamRefH stream, const A_Time& time) {
        std::memset(&value_, 0, sizeof(value_));
        const A_Err err = streams_->AEGP_GetNewStreamValue(
            g_gluvane_plugin_id, stream, AEGP_LTimeMode_LayerTime, &time, false, &value_);
        held_ = err == A_Err_NONE;
        return err;
    }
    AEGP_MaskOutlineValH outline() const { return value_.val.mask; }

private:
    const AEGP_StreamSuite11* streams_;
    AEGP_StreamValue value_{};
    bool held_ = false;
};

// Compares a host-written match name within its buffer.
bool MatchNameIs(const A_char (&name)[AEGP_MATCH_NAME_SIZE], const char* want) {
    const std::size_t n = std::strlen(want);
    return n < AEGP_MATCH_NAME_SIZE && std::memcmp(name, want, n) == 0 && name[n] == '\0';
}

// The random steps since time 0, saturated to 32 bits.
int32_t JitterStep(double rate, double seconds) {
    const double k = std::floor(rate * seconds);
    if (!(k == k))
        return 0;
    if (k <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (k >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(k);
}

// One smooth random displacement field over the arc length, sampled at each
// point; distances run from the displaced previous point.
void Jitter(std::vector<Vec2>& points, double amp, double wavelength, int32_t seed, int32_t step) {
    const uint32_t k = static_cast<uint32_t>(step);
    const uint32_t seedX = static_cast<uint32_t>(seed) + 8240u + 104729u * k;
    const uint32_t seedY = static_cast<uint32_t>(seed) + 12594u + 104729u * k;
    double a = 0.0;
    Vec2 prev;
    for (std::size_t j = 0; j < points.size(); ++j) {
        Vec2& p = points[j];
        if (j > 0) {
            const double dx = p.x - prev.x, dy = p.y - prev.y;
            a += std::sqrt(dx * dx + dy * dy);
        }
        p.x += amp * valueNoise1(a / wavelength, seedX, 0);
        p.y += amp * valueNoise1(a / wavelength + 11.3, seedY, 0);
        prev = p;
    }
}

// Reads the outline's vertices and flattens its segments into `out`.
// Returns false when the outline is unusable.
bool FlattenOutline(const AEGP_MaskOutlineSuite5* masks, AEGP_MaskOutlineValH outline,
                    const PathPlacement& pl, PathPoints& out) {
    A_Boolean open = true;
    if (masks->AEGP_IsMaskOutlineOpen(outline, &open) != A_Err_NONE)
        return false;
    out.closed = !open;
    A_long n = 0;
    if (masks->AEGP_GetMaskOutlineNumSegments(outline, &n) != A_Err_NONE || n <= 0)
        return false;
    const auto readVertex = [&](int32_t i, PathVertex& v) {
        AEGP_MaskVertex m;
        std::memset(&m, 0, sizeof(m));
        if (masks->AEGP_GetMaskOutlineVertexInfo(outline, i, &m) != A_Err_NONE)
            return false;
        v = PathVertex{m.x, m.y, m.tan_in_x, m.tan_in_y, m.tan_out_x, m.tan_out_y};
        return true;
    };
    return flattenPath(n, pl, readVertex, out.points) == PathFlattening::Usable;
}

}  // namespace

PF_Err FindShapePathStream(AEGP_SuiteHandler& suites, AEGP_StreamRefH stream, int32_t depth,
                           AEGP_StreamRefH* found) {
    if (depth > kMaxSearchDepth || !found || *found)
        return PF_Err_NONE;
    const AEGP_DynamicStreamSuite5* dynamic = suites.DynamicStreamSuite5();
    const AEGP_StreamSuite11* streams = suites.StreamSuite11();

    A_long n = 0;
    A_Err err = dynamic->AEGP_GetNumStreamsInGroup(stream, &n);
    if (err != A_Err_NONE || n <= 0)
        return err;
    for (A_long i = 0; i < n && err == A_Err_NONE; ++i) {
        if (*found)
            return PF_Err_NONE;
        StreamRef child(streams);
        err = dynamic->AEGP_GetNewStreamRefByIndex(g_gluvane_plugin_id, stream, i, child.slot());
        if (err != A_Err_NONE)
            return err;
        if (!child.get())
            continue;
        A_char name[AEGP_MATCH_NAME_SIZE] = {};
        err = dynamic->AEGP_GetMatchName(child.get(), name);
        if (err != A_Err_NONE)
            return err;
        if (MatchNameIs(name, kShapePathMatchName)) {
            *found = child.release();
            return PF_Err_NONE;
        }
        AEGP_StreamGroupingType type = AEGP_StreamGroupingType_NONE;
        err = dynamic->AEGP_GetStreamGroupingType(child.get(), &type);
        if (err != A_Err_NONE)
            return err;
        if (type != AEGP_StreamGroupingType_LEAF)
            err = FindShapePathStream(suites, child.get(), depth + 1, found);
    }
    return err;
}

bool AcquirePath(const PF_InData& in_data, A_long t, const PF_ParamDef (&defs)[kRenderParamCount],
                 PathPoints& path) {
    path.points.clear();
    path.closed = false;
    if (g_gluvane_plugin_id == 0)
        return false;

    // Settings of the step
    const double ms = MasterScaleFactor(ParamNum<PARAM_MASTER_SCALE>(defs));
    const double seconds = in_data.time_scale != 0
                               ? static_cast<double>(t) / static_cast<double>(in_data.time_scale)
                               : 0.0;
    const int32_t seed = ParamInt<PARAM_RANDOM_SEED>(defs);
    const double wobble = ParamNum<PARAM_WOBBLE>(defs);
    const double rate = ParamNum<PARAM_WOBBLE_RATE>(defs);
    PathPlacement pl;
    pl.ds = Vec2{DownsampleFactor(in_data.downsample_x), DownsampleFactor(in_data.downsample_y)};
    pl.half =
        Vec2{static_cast<double>(in_data.width) * 0.5, static_cast<double>(in_data.height) * 0.5};
    pl.seconds = seconds;
    pl.wobbleRate = rate;
    pl.wobbleAmp = wobble * ms;
    pl.seed = static_cast<uint32_t>(seed);

    bool usable = false;
    {
        // Every suite first, so that nothing obtained is left when one is missing
        AEGP_SuiteHandler suites(in_data.pica_basicP);
        const AEGP_PFInterfaceSuite1* pfInterface = suites.PFInterfaceSuite1();
        const AEGP_DynamicStreamSuite5* dynamic = suites.DynamicStreamSuite5();
        const AEGP_StreamSuite11* streams = suites.StreamSuite11();
        const AEGP_MaskOutlineSuite5* masks = suites.MaskOutlineSuite5();

        // The layer, its root stream and the first shape path under it
        AEGP_LayerH layer = nullptr;
        if (pfInterface->AEGP_GetEffectLayer(in_data.effect_ref, &layer) != A_Err_NONE || !layer)
            return false;
        StreamRef root(streams);
        if (dynamic->AEGP_GetNewStreamRefForLayer(g_gluvane_plugin_id, layer, root.slot()) !=
                A_Err_NONE ||
            !root.get())
            return false;
        StreamRef shape(streams);
        if (FindShapePathStream(suites, root.get(), 0, shape.slot()) != PF_Err_NONE || !shape.get())
            return false;

        // The outline at the render time
        StreamValue value(streams);
        const A_Time time{t, in_data.time_scale};
        if (value.read(shape.get(), time) != A_Err_NONE || !value.outline())
            return false;
        usable = FlattenOutline(masks, value.outline(), pl, path);
    }
    if (!usable) {
        path.points.clear();
        return false;
    }

    // Jitter along the whole path
    const double amp = wobble * ms * pl.ds.x;
    if (rate > 0.0 && amp > 0.0) {
        const double wavelength = std::max(8.0, 3.0 * ParamNum<PARAM_WIDTH>(defs) * ms * pl.ds.x);
        Jitter(path.points, amp, wavelength, seed, JitterStep(rate, seconds));
    }
    return true;
}

}  // namespace gluvane
