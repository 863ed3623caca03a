// The stream suites over the project's layers: "AEGP Dynamic Stream Suite"
// 5, "AEGP Stream Suite" 11 and "AEGP Mask Outline Suite" 5; they are offered
// with the "AEGP PF Interface Suite" 1 of InterfaceSuite.cpp. Stream references and
// values are host records whose addresses are the handles; each is counted
// from creation to disposal.

#include "host/FrameHost.h"
#include "host/HostCallbacks.h"
#include "host/ProjectHandles.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// The host of the command running on this thread.
FrameHost* frameHost() {
    // Null when no command is running on this thread, so each caller checks the result before
    // touching the frame host.
    Host* host = Host::current();
    return host ? &host->frame() : nullptr;
}

// The live record of `records` behind a handle, or null.
template <typename Handle, typename Record>
Record* liveRecord(FrameHost& f, std::deque<Record>& records, Handle h) {
    // The lock covers only the search and is released on return; callers that change a record
    // afterwards take f.mutex again themselves.
    std::lock_guard<std::mutex> lock(f.mutex);
    // Newest first: the records in use are the recent ones
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (reinterpret_cast<Handle>(&*it) == h)
            return it->live ? &*it : nullptr;
    // A handle that matches no record, including one from another host or a made-up address,
    // answers null just as a disposed one does.
    return nullptr;
}

// Handles are the addresses of the records in the deque; a disposed reference stays there marked
// not live, so its handle still finds it and yields null here.
StreamRefRecord* liveRef(FrameHost& f, AEGP_StreamRefH h) {
    return liveRecord(f, f.streamRefs, h);
}

// Appending to a std::deque keeps earlier elements at their addresses, so handles given out before
// stay valid; liveStreamRefs rises here and falls in disposeStream, so undisposed references stay
// visible in the count.
AEGP_StreamRefH newRef(FrameHost& f, const Stream* stream) {
    std::lock_guard<std::mutex> lock(f.mutex);
    f.streamRefs.push_back(StreamRefRecord{stream, true});
    ++f.liveStreamRefs;
    return reinterpret_cast<AEGP_StreamRefH>(&f.streamRefs.back());
}

OutlineRecord* liveOutline(FrameHost& f, AEGP_MaskOutlineValH h) {
    return liveRecord(f, f.outlines, h);
}

// The head of every suite call: the current host and the injected fault of
// `fn`. Answers an error when there is no host or no result slot, or when
// the call is made to fail; otherwise the call goes on with `f` and `fault`.
std::optional<A_Err> enter(const char* fn, const void* slot, FrameHost*& f, CallFault& fault) {
    // The host and slot checks come before faultOf, so a call with no host or no result slot is
    // not counted toward injected faults; faultOf may also throw std::bad_alloc.
    Host* host = Host::current();
    f = host ? &host->frame() : nullptr;
    if (!f || !slot)
        return kBadCallbackParamError;
    // Only the error is acted on here; nullResult and answer are left to each suite function.
    fault = faultOf(*host, fn);
    if (fault.error != A_Err_NONE)
        return fault.error;
    return std::nullopt;
}

// "AEGP Dynamic Stream Suite" 5 ----------------------------------------------

A_Err getNewStreamRefForLayer(AEGP_PluginID, AEGP_LayerH layer, AEGP_StreamRefH* root) {
    // The slot is cleared before anything else so that every failing path leaves the caller with a
    // null reference.
    if (root)
        *root = nullptr;
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetNewStreamRefForLayer", root, f, fault))
        return *err;
    // A null result still reports success, and no record is made, so the live count is unchanged.
    if (fault.nullResult)
        return A_Err_NONE;
    // findLayer answers null for any handle that names no layer of the project, which becomes a
    // parameter error.
    const Layer* l = findLayer(Host::current()->project(), layer);
    if (!l)
        return kBadCallbackParamError;
    *root = newRef(*f, &l->root);
    return A_Err_NONE;
}

A_Err getNumStreamsInGroup(AEGP_StreamRefH group, A_long* count) {
    if (count)
        *count = 0;
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetNumStreamsInGroup", count, f, fault))
        return *err;
    // A fault's answer replaces the child count only after the reference has been found live.
    const StreamRefRecord* r = liveRef(*f, group);
    if (!r)
        return kBadCallbackParamError;
    *count = fault.answer ? *fault.answer : static_cast<A_long>(r->stream->children.size());
    return A_Err_NONE;
}

A_Err getNewStreamRefByIndex(AEGP_PluginID, AEGP_StreamRefH parent, A_long index,
                             AEGP_StreamRefH* child) {
    if (child)
        *child = nullptr;
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetNewStreamRefByIndex", child, f, fault))
        return *err;
    if (fault.nullResult)
        return A_Err_NONE;
    // The child gets a record of its own, counted and disposed separately from the parent's.
    const StreamRefRecord* r = liveRef(*f, parent);
    if (!r || index < 0 || static_cast<std::size_t>(index) >= r->stream->children.size())
        return kBadCallbackParamError;
    *child = newRef(*f, r->stream->children[static_cast<std::size_t>(index)].get());
    return A_Err_NONE;
}

A_Err getMatchName(AEGP_StreamRefH stream, A_char* name) {
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetMatchName", name, f, fault))
        return *err;
    const StreamRefRecord* r = liveRef(*f, stream);
    if (!r)
        return kBadCallbackParamError;
    // With an injected answer, every one of the AEGP_MATCH_NAME_SIZE bytes is written, padded with
    // 'x'; otherwise a name longer than the buffer keeps its first AEGP_MATCH_NAME_SIZE - 1
    // characters and a terminating zero.
    const std::string& m = r->stream->matchName;
    if (fault.answer) {
        // The whole buffer, no terminating zero
        for (int i = 0; i < AEGP_MATCH_NAME_SIZE; ++i)
            name[i] = static_cast<std::size_t>(i) < m.size() ? m[static_cast<std::size_t>(i)] : 'x';
        return A_Err_NONE;
    }
    const std::size_t n = std::min<std::size_t>(m.size(), AEGP_MATCH_NAME_SIZE - 1);
    std::memcpy(name, m.data(), n);
    name[n] = '\0';
    return A_Err_NONE;
}

A_Err getStreamGroupingType(AEGP_StreamRefH stream, AEGP_StreamGroupingType* type) {
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetStreamGroupingType", type, f, fault))
        return *err;
    const StreamRefRecord* r = liveRef(*f, stream);
    if (!r)
        return kBadCallbackParamError;
    *type = r->stream->group ? AEGP_StreamGroupingType_NAMED_GROUP : AEGP_StreamGroupingType_LEAF;
    return A_Err_NONE;
}

// "AEGP Stream Suite" 11 -------------------------------------------------------

A_Err getNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time* time,
                        A_Boolean, AEGP_StreamValue* value) {
    // Not built on enter, because time must be checked too and the value must be zeroed before any
    // fault is served.
    FrameHost* f = frameHost();
    if (!f || !time || !value)
        return kBadCallbackParamError;
    // Zeroing leaves streamH and the mask handle null on every failing path.
    std::memset(value, 0, sizeof(*value));
    const CallFault fault = faultOf(*Host::current(), "AEGP_GetNewStreamValue");
    if (fault.error != A_Err_NONE)
        return fault.error;
    const StreamRefRecord* r = liveRef(*f, stream);
    // A reference to a stream without outline keys, such as a group, is refused.
    if (!r || r->stream->outline.keys.empty())
        return kBadCallbackParamError;
    // Key times are in the host's time units
    const A_u_long hostScale = Host::current()->settings().timeScale;
    // Times in another scale are converted to host units: with a host scale of 30, a time of 50 at
    // scale 25 becomes 50 × 30 / 25 = 60; scale 0 is taken as host units.
    const double t = (time->scale == 0 || time->scale == hostScale)
                         ? time->value
                         : static_cast<double>(time->value) * hostScale / time->scale;
    // Set before the null-result branch, so even a value without a mask names its stream.
    value->streamH = stream;
    std::lock_guard<std::mutex> lock(f->mutex);
    // A null result keeps the mask null from the memset and is counted in liveNullValues, so
    // disposeStreamValue can pair a later null disposal with it.
    if (fault.nullResult) {
        ++f->liveNullValues;
        return A_Err_NONE;
    }
    // The lock is held across push_back and back(), so another thread's append cannot come in
    // between and hand out the wrong record's address.
    f->outlines.push_back(OutlineRecord{outlineAt(r->stream->outline, t), true});
    ++f->liveValues;
    value->val.mask = reinterpret_cast<AEGP_MaskOutlineValH>(&f->outlines.back());
    return A_Err_NONE;
}

A_Err disposeStreamValue(AEGP_StreamValue* value) {
    FrameHost* f = frameHost();
    if (!f || !value)
        return kBadCallbackParamError;
    // Counted for the faults of later calls; a disposal itself never fails
    (void)Host::current()->hitFault("AEGP_DisposeStreamValue");
    // A null mask uses up one null result; a null disposal with none outstanding is counted as
    // stray and refused.
    if (!value->val.mask) {
        std::lock_guard<std::mutex> lock(f->mutex);
        if (f->liveNullValues == 0) {
            ++f->strayDisposals;
            return kBadCallbackParamError;
        }
        --f->liveNullValues;
        return A_Err_NONE;
    }
    // liveOutline locks and unlocks on its own; the lock taken next guards the record change and
    // the counters.
    OutlineRecord* r = liveOutline(*f, value->val.mask);
    std::lock_guard<std::mutex> lock(f->mutex);
    if (!r) {
        ++f->strayDisposals;
        return kBadCallbackParamError;
    }
    // The record stays in the deque marked dead so its handle keeps answering null; emptying the
    // outline releases the vertex storage.
    r->live = false;
    r->outline = Outline{};
    --f->liveValues;
    return A_Err_NONE;
}

A_Err disposeStream(AEGP_StreamRefH stream) {
    FrameHost* f = frameHost();
    if (!f)
        return kBadCallbackParamError;
    // Counted for the faults of later calls; a disposal itself never fails
    (void)Host::current()->hitFault("AEGP_DisposeStream");
    // A null or already disposed reference finds no live record and counts as a stray disposal.
    StreamRefRecord* r = liveRef(*f, stream);
    std::lock_guard<std::mutex> lock(f->mutex);
    if (!r) {
        ++f->strayDisposals;
        return kBadCallbackParamError;
    }
    r->live = false;
    --f->liveStreamRefs;
    return A_Err_NONE;
}

// "AEGP Mask Outline Suite" 5 ------------------------------------------------

A_Err isMaskOutlineOpen(AEGP_MaskOutlineValH outline, A_Boolean* open) {
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_IsMaskOutlineOpen", open, f, fault))
        return *err;
    const OutlineRecord* r = liveOutline(*f, outline);
    if (!r)
        return kBadCallbackParamError;
    *open = r->outline.open ? 1 : 0;
    return A_Err_NONE;
}

// An injected answer replaces segmentCount's result, but only for a live outline.
A_Err getMaskOutlineNumSegments(AEGP_MaskOutlineValH outline, A_long* count) {
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetMaskOutlineNumSegments", count, f, fault))
        return *err;
    const OutlineRecord* r = liveOutline(*f, outline);
    if (!r)
        return kBadCallbackParamError;
    *count = fault.answer ? *fault.answer : segmentCount(r->outline);
    return A_Err_NONE;
}

A_Err getMaskOutlineVertexInfo(AEGP_MaskOutlineValH outline, AEGP_VertexIndex which,
                               AEGP_MaskVertex* vertex) {
    FrameHost* f = nullptr;
    CallFault fault;
    if (const auto err = enter("AEGP_GetMaskOutlineVertexInfo", vertex, f, fault))
        return *err;
    const OutlineRecord* r = liveOutline(*f, outline);
    if (!r)
        return kBadCallbackParamError;
    const auto& v = r->outline.vertices;
    const A_long segments = segmentCount(r->outline);
    // Which may equal the segment count: for a closed outline whose four vertices make four
    // segments, which 4 reads v[4 % 4], vertex 0.
    if (which < 0 || which > segments || v.empty())
        return kBadCallbackParamError;
    // Vertex n of a closed outline is vertex 0
    const OutlineVertex& src = v[static_cast<std::size_t>(which) % v.size()];
    *vertex = AEGP_MaskVertex{src.x, src.y, src.tanInX, src.tanInY, src.tanOutX, src.tanOutY};
    return A_Err_NONE;
}

// Aggregate initialisation is positional, so each table's order must follow the member order of
// the suite structure; every entry goes through guarded.
const AEGP_DynamicStreamSuite5 kDynamicStreamSuite = {
    guarded<&getNewStreamRefForLayer>, guarded<&getNumStreamsInGroup>,
    guarded<&getNewStreamRefByIndex>, guarded<&getMatchName>, guarded<&getStreamGroupingType>};
const AEGP_StreamSuite11 kStreamSuite = {guarded<&getNewStreamValue>, guarded<&disposeStreamValue>,
                                         guarded<&disposeStream>};
const AEGP_MaskOutlineSuite5 kMaskOutlineSuite = {guarded<&isMaskOutlineOpen>,
                                                  guarded<&getMaskOutlineNumSegments>,
                                                  guarded<&getMaskOutlineVertexInfo>};

}  // namespace

// The tables have static storage, so the pointers handed to the registry stay valid for the
// program's life.
void offerFrameSuites(SuiteRegistry& registry) {
    registry.offer(AEGP_DYNAMIC_STREAM_SUITE_NAME, AEGP_DYNAMIC_STREAM_SUITE_VERSION,
                   &kDynamicStreamSuite);
    registry.offer(AEGP_STREAM_SUITE_NAME, AEGP_STREAM_SUITE_VERSION, &kStreamSuite);
    registry.offer(AEGP_MASK_OUTLINE_SUITE_NAME, AEGP_MASK_OUTLINE_SUITE_VERSION,
                   &kMaskOutlineSuite);
}

}  // namespace host
