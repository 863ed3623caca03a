// The host's C-callable side: the registration callback, the callbacks of
// the input record, the basic suite and the suites it hands out.

#include "host/HostCallbacks.h"
#include "host/Iterate.h"
#include "host/ProjectHandles.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace host {

namespace {

// Plug-in ids are unique in the process, so an id left over from another
// host can never pass for the one this host issued.
std::atomic<AEGP_PluginID> g_nextPluginId{1};

// A null pointer gives nullopt rather than an empty string, so a registration record can tell a
// missing argument from an empty one.
std::optional<std::string> copyText(const A_char* text) {
    if (!text)
        return std::nullopt;
    return std::string(text);
}

// Acquire and release find their host through Host::current(), not an effect reference, so this
// suite serves only while a command or a CommandScope is running on the calling thread.
const PF_BasicSuite kBasicSuite = {guarded<&Callbacks::acquireSuite>,
                                   guarded<&Callbacks::releaseSuite>};

// The entry is the bare function rather than a guarded one: ansiSprintf returns A_long and takes a
// variadic list, so it catches around its own C++ work instead.
const PF_UtilCallbacks kUtilCallbacks = {&Callbacks::ansiSprintf};

// registerWithAEGP is defined below; the two undo-group entries are defined with the project in
// CompSuites.cpp.
const AEGP_UtilitySuite13 kUtilitySuite = {guarded<&Callbacks::registerWithAEGP>,
                                           guarded<&Callbacks::startUndoGroup>,
                                           guarded<&Callbacks::endUndoGroup>};

const PF_ParamUtilsSuite3 kParamUtilsSuite = {guarded<&Callbacks::updateParamUI>};

const PF_WorldSuite2 kWorldSuite = {guarded<&Callbacks::getPixelFormat>};

// Each iterate suite is one instantiation of Callbacks::iterate. The pixel type selects the depth
// that both worlds must have and the fault name; Fn is the suite's callback type.
const PF_Iterate8Suite2 kIterate8Suite = {
    guarded<&Callbacks::iterate<PF_Pixel, PF_IteratePixel8Func>>};
const PF_Iterate16Suite2 kIterate16Suite = {
    guarded<&Callbacks::iterate<PF_Pixel16, PF_IteratePixel16Func>>};
const PF_IterateFloatSuite2 kIterateFloatSuite = {
    guarded<&Callbacks::iterate<PF_PixelFloat, PF_IteratePixelFloatFunc>>};

// Only these three pixel types have a depth, matching the three iterate suites.
template <typename Pixel>
Depth depthOf();
template <>
Depth depthOf<PF_Pixel>() {
    return Depth::Bits8;
}
template <>
Depth depthOf<PF_Pixel16>() {
    return Depth::Bits16;
}
template <>
Depth depthOf<PF_PixelFloat>() {
    return Depth::Float32;
}

// The name under which each iterate suite's `iterate` takes a fault.
template <typename Pixel>
const char* iterateName();
// injectFault("iterate8", ...) strikes only the 8-bit suite, leaving the 16-bit and float suites
// working.
template <>
const char* iterateName<PF_Pixel>() {
    return "iterate8";
}
template <>
const char* iterateName<PF_Pixel16>() {
    return "iterate16";
}
template <>
const char* iterateName<PF_PixelFloat>() {
    return "iterateFloat";
}

// Rows are found by byte offset, so row padding is honoured: with rowbytes 7680, row 2 starts
// 15360 bytes past data. Casting y to ptrdiff_t before the multiply keeps the offset from
// overflowing A_long.
template <typename Pixel>
Pixel* pixelRow(PF_EffectWorld* world, A_long y) {
    return reinterpret_cast<Pixel*>(static_cast<unsigned char*>(world->data) +
                                    static_cast<std::ptrdiff_t>(y) * world->rowbytes);
}

}  // namespace

const PF_BasicSuite* Callbacks::basicSuite() {
    return &kBasicSuite;
}

const PF_UtilCallbacks* Callbacks::utilCallbacks() {
    return &kUtilCallbacks;
}

// Value-initialised, so every callback other than these three stays null.
PF_InteractCallbacks Callbacks::interactCallbacks() {
    PF_InteractCallbacks inter{};
    inter.checkout_param = guarded<&Callbacks::checkoutParam>;
    inter.checkin_param = guarded<&Callbacks::checkinParam>;
    inter.add_param = guarded<&Callbacks::addParam>;
    return inter;
}

// The tables are static and shared by every host, while each host's registry keeps its own acquire
// and release counts.
void Callbacks::offerSuites(SuiteRegistry& registry) {
    registry.offer(AEGP_UTILITY_SUITE_NAME, AEGP_UTILITY_SUITE_VERSION, &kUtilitySuite);
    registry.offer(PF_PARAM_UTILS_SUITE_NAME, PF_PARAM_UTILS_SUITE_VERSION, &kParamUtilsSuite);
    registry.offer(PF_WORLD_SUITE_NAME, PF_WORLD_SUITE_VERSION, &kWorldSuite);
    registry.offer(PF_ITERATE8_SUITE_NAME, PF_ITERATE8_SUITE_VERSION, &kIterate8Suite);
    registry.offer(PF_ITERATE16_SUITE_NAME, PF_ITERATE16_SUITE_VERSION, &kIterate16Suite);
    registry.offer(PF_ITERATE_FLOAT_SUITE_NAME, PF_ITERATE_FLOAT_SUITE_VERSION,
                   &kIterateFloatSuite);
    // Changed parameters and the Create button
    offerInterfaceSuite(registry);
    offerCompSuites(registry);
    // Frame set-up: the PF interface, dynamic stream, stream and mask outline suites
    offerFrameSuites(registry);
}

// A null reference gives null, which each callback answers with kBadCallbackParamError.
Host* Callbacks::fromEffectRef(PF_ProgPtr effectRef) {
    return effectRef ? effectRef->host : nullptr;
}

// Registration ------------------------------------------------------------

PF_Err Callbacks::registration(PF_PluginDataPtr handle, const A_char* name, const A_char* matchName,
                               const A_char* category, const A_char* entryPoint, A_long kind,
                               A_long apiMajor, A_long apiMinor, A_long reservedInfo,
                               const A_char* supportUrl) {
    // Without a handle, the record goes to the host whose command runs on this thread; with
    // neither, nothing is recorded.
    Host* host = handle ? handle->host : Host::current();
    if (!host)
        return kBadCallbackParamError;
    Registration& r = host->registration_;
    // Every field is overwritten on each call, so after two calls the record holds the second
    // call's values and calls is 2.
    ++r.calls;
    r.handle = handle;
    r.name = copyText(name);
    r.matchName = copyText(matchName);
    r.category = copyText(category);
    r.entryPoint = copyText(entryPoint);
    r.kind = kind;
    r.apiMajor = apiMajor;
    r.apiMinor = apiMinor;
    r.reservedInfo = reservedInfo;
    r.supportUrl = copyText(supportUrl);
    // The arguments are recorded even when an injected result is returned.
    return host->faults_.registrationCallbackResult;
}

// Input record callbacks ----------------------------------------------------

PF_Err Callbacks::addParam(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDefPtr def) {
    Host* host = fromEffectRef(effectRef);
    if (!host)
        return kBadCallbackParamError;
    // The count and the index are recorded before the fault and argument checks, so failed calls
    // still appear. With failAddParamAt 3, the third call returns addParamError and its definition
    // is dropped; the fourth call is appended at position 3, after the input and two parameters.
    const int call = ++host->addParamCalls_;
    host->addParamIndices_.push_back(index);
    if (host->faults_.failAddParamAt == call)
        return host->faults_.addParamError;
    if (!def || index != PF_PARAM_INDEX_APPEND)
        return kBadCallbackParamError;
    host->params_.push_back(*def);
    return PF_Err_NONE;
}

PF_Err Callbacks::checkoutParam(PF_ProgPtr effectRef, PF_ParamIndex index, A_long time,
                                A_long timeStep, A_u_long timeScale, PF_ParamDef* param) {
    Host* host = fromEffectRef(effectRef);
    // Index 0, the input layer, is a valid index here.
    if (!host || !param || index < 0 || index >= static_cast<PF_ParamIndex>(host->params_.size()))
        return kBadCallbackParamError;
    // The fault is checked after the arguments, so bad arguments still answer
    // kBadCallbackParamError. A struck call neither fills param nor counts as a checkout.
    if (const A_Err err = faultOf(*host, "checkout_param").error)
        return err;
    // The value at the time asked (frame set-up: keys and log)
    frameCheckoutParam(host->frame_, index, time, timeStep, timeScale,
                       host->params_[static_cast<std::size_t>(index)], param);
    std::lock_guard<std::mutex> lock(host->mutex_);
    ++host->checkouts_;
    return PF_Err_NONE;
}

PF_Err Callbacks::checkinParam(PF_ProgPtr effectRef, PF_ParamDef* param) {
    Host* host = fromEffectRef(effectRef);
    if (!host || !param)
        return kBadCallbackParamError;
    // The check-in is logged before the fault check, so a struck check-in still appears in
    // paramCheckins, though not in checkins().
    frameCheckinParam(host->frame_, *param);
    if (const A_Err err = faultOf(*host, "checkin_param").error)
        return err;
    std::lock_guard<std::mutex> lock(host->mutex_);
    ++host->checkins_;
    return PF_Err_NONE;
}

// Formats like sprintf. The only buffer an effect formats into is the
// output record's message, so the text is cut to fit that buffer rather than
// run past it.
A_long Callbacks::ansiSprintf(A_char* buffer, const A_char* format, ...) {
    // A C variadic function takes no guard: the count is its only C++ work
    if (Host* host = Host::current()) {
        // Locking can throw std::system_error; swallowing it keeps any exception from reaching the
        // plug-in.
        try {
            std::lock_guard<std::mutex> lock(host->mutex_);
            ++host->sprintfCalls_;
        } catch (...) {
        }
    }
    // The call is counted even when it is rejected here.
    if (!buffer || !format)
        return 0;
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most PF_RETURN_MSG_SIZE bytes including the terminator, but answers the
    // full length it wanted.
    const int n = std::vsnprintf(buffer, PF_RETURN_MSG_SIZE, format, args);
    va_end(args);
    // A negative result is an encoding error; the buffer is emptied so no partial text is left
    // behind.
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // For a text at least PF_RETURN_MSG_SIZE characters long, this answers PF_RETURN_MSG_SIZE - 1,
    // the number of characters actually written.
    return std::min<A_long>(n, PF_RETURN_MSG_SIZE - 1);
}

// Basic suite -------------------------------------------------------------

A_Err Callbacks::acquireSuite(const A_char* name, A_long version, const void** suite) {
    Host* host = Host::current();
    if (!host) {
        // The out-pointer is cleared so the plug-in never keeps a stale suite pointer after a
        // failed acquire.
        if (suite)
            *suite = nullptr;
        return kSuiteNotFoundError;
    }
    return host->suites_.acquire(name, version, suite);
}

A_Err Callbacks::releaseSuite(const A_char* name, A_long version) {
    Host* host = Host::current();
    // Outside a command there is no registry, so every release is answered as a release of a suite
    // that was never acquired.
    if (!host)
        return kSuiteNotAcquiredError;
    return host->suites_.release(name, version);
}

// "AEGP Utility Suite" 13 -------------------------------------------------

A_Err Callbacks::registerWithAEGP(AEGP_GlobalRefcon globalRefcon, const A_char* pluginName,
                                  AEGP_PluginID* pluginId) {
    Host* host = Host::current();
    if (!host)
        return kBadCallbackParamError;
    // A request is recorded in every case, including refused calls and calls with a null slot.
    PluginIdRequest request;
    request.globalRefcon = globalRefcon;
    request.name = copyText(pluginName);
    request.idSlot = pluginId;
    // An injected refusal wins over a null slot; in both cases issued stays 0 and *pluginId is not
    // written.
    if (host->faults_.refuseRegistration != A_Err_NONE) {
        request.result = host->faults_.refuseRegistration;
    } else if (!pluginId) {
        request.result = kBadCallbackParamError;
    } else {
        // fetch_add answers the previous value, so the first id in the process is 1.
        request.issued = g_nextPluginId.fetch_add(1);
        *pluginId = request.issued;
    }
    // Only the log needs the lock; faults_ is read before it is taken.
    std::lock_guard<std::mutex> lock(host->mutex_);
    host->idRequests_.push_back(request);
    return request.result;
}

// Undo groups: CompSuites.cpp, with the project they change.

// "PF Param Utils Suite" 3 ------------------------------------------------

PF_Err Callbacks::updateParamUI(PF_ProgPtr effectRef, PF_ParamIndex index, const PF_ParamDef* def) {
    Host* host = fromEffectRef(effectRef);
    if (!host || !def)
        return kBadCallbackParamError;
    ParamUIUpdate update;
    update.index = index;
    update.def = *def;
    // This is true only when the very pointer from the command's array is passed back; a copy with
    // equal contents gives false. The index is bounds-checked before commandParams_ is indexed.
    update.ownRecord = host->commandParams_ && index >= 0 &&
                       static_cast<std::size_t>(index) < host->params_.size() &&
                       host->commandParams_[index] == def;
    std::lock_guard<std::mutex> lock(host->mutex_);
    host->uiUpdates_.push_back(update);
    // The update is recorded even when an injected error is returned.
    return host->faults_.updateParamUIError;
}

// "PF World Suite" 2 --------------------------------------------------------

PF_Err Callbacks::getPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
    // Once the out-pointer is known to be valid, it is set to INVALID, so every later failure
    // leaves a defined value in it.
    if (!format)
        return kBadCallbackParamError;
    *format = PF_PixelFormat_INVALID;
    Host* host = Host::current();
    if (!host)
        return kUnknownWorldError;
    if (const A_Err err = faultOf(*host, "PF_GetPixelFormat").error)
        return err;
    // Only worlds this host made are known; a record from anywhere else answers
    // kUnknownWorldError.
    World* w = host->findWorld(world);
    if (!w)
        return kUnknownWorldError;
    *format = w->format();
    return PF_Err_NONE;
}

// The iterate suites ------------------------------------------------------

template <typename Pixel, typename Fn>
PF_Err Callbacks::iterate(PF_InData* inData, A_long /*progressBase*/, A_long /*progressFinal*/,
                          PF_EffectWorld* src, const PF_LRect* area, void* refcon, Fn pixFn,
                          PF_EffectWorld* dst) {
    // If inData is null or carries no effect reference, the thread's current host is used.
    Host* host = inData ? fromEffectRef(inData->effect_ref) : nullptr;
    if (!host)
        host = Host::current();
    if (!host || !dst || !pixFn)
        return kBadCallbackParamError;
    if (const A_Err err = faultOf(*host, iterateName<Pixel>()).error)
        return err;
    World* dstWorld = host->findWorld(dst);
    World* srcWorld = src ? host->findWorld(src) : nullptr;
    // A source world is optional, but when one is given, this host must have made it.
    if (!dstWorld || (src && !srcWorld))
        return kUnknownWorldError;
    // Both worlds must match the suite's depth; a 16-bit world handed to iterate8 is refused.
    if (dstWorld->depth() != depthOf<Pixel>() ||
        (srcWorld && srcWorld->depth() != depthOf<Pixel>()))
        return kBadCallbackParamError;
    if (src && (src->width != dst->width || src->height != dst->height))
        return kBadCallbackParamError;

    // The area, clipped to the world; null means the whole world.
    const PF_LRect whole{0, 0, dst->width, dst->height};
    const PF_LRect r = area ? clipRect(whole, *area) : whole;
    // An empty area returns at once, without calling pixFn or the watcher.
    if (isEmptyRect(r))
        return PF_Err_NONE;

    const PF_Err err =
        iterateRows(r.bottom - r.top, host->iterateThreads_, [&](A_long row) -> PF_Err {
            const A_long y = r.top + row;
            Pixel* out = pixelRow<Pixel>(dst, y);
            Pixel* in = src ? pixelRow<Pixel>(src, y) : nullptr;
            for (A_long x = r.left; x < r.right; ++x) {
                // pixFn receives absolute world coordinates, not offsets into the area, and a null
                // input pixel when there is no source.
                const PF_Err e = pixFn(refcon, x, y, in ? in + x : nullptr, out + x);
                if (e != PF_Err_NONE)
                    return e;
            }
            return PF_Err_NONE;
        });
    // The watcher runs only after a successful fill, with the destination world.
    if (err == PF_Err_NONE && host->iterateWatcher_)
        host->iterateWatcher_(refcon, *dstWorld);
    return err;
}

}  // namespace host
