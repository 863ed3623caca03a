// "AEGP Layer Suite" 15, "AEGP Comp Suite" 26, "AEGP Item Suite" 14 and the
// undo groups of "AEGP Utility Suite" 13, over the project model. Every call
// is logged with its arguments; faults are injected per function.

#include "host/HostCallbacks.h"
#include "host/ProjectHandles.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

// The three suite tables are namespace-scope constants, so the addresses offerCompSuites hands to
// the registry stay valid for the whole run; each entry wraps a Callbacks member in guarded<>.
const AEGP_LayerSuite15 kLayerSuite = {guarded<&Callbacks::getLayerParentComp>,
                                       guarded<&Callbacks::isAddLayerValid>,
                                       guarded<&Callbacks::addLayer>};
const AEGP_CompSuite26 kCompSuite = {guarded<&Callbacks::getItemFromComp>,
                                     guarded<&Callbacks::getCompFramerate>,
                                     guarded<&Callbacks::createComp>};
const AEGP_ItemSuite14 kItemSuite = {guarded<&Callbacks::getItemDimensions>,
                                     guarded<&Callbacks::getItemDuration>,
                                     guarded<&Callbacks::getItemPixelAspectRatio>};

// Limits of a composition's size in pixels, and of a name's length.
constexpr A_long kMinCompSize = 4;
// Both width and height of a new composition must lie in kMinCompSize..kMaxCompSize inclusive: 4
// and 30000 pass, while 3 or 30001 makes createComp answer kBadCallbackParamError.
constexpr A_long kMaxCompSize = 30000;
// readName looks at indices 0 through kMaxNameLength, so a 1024-unit name followed by its zero is
// read, but 1025 non-zero units give false and the name counts as bad.
constexpr int kMaxNameLength = 1024;

std::string quoted(const std::string& kind, const std::string& name) {
    return kind + " \"" + name + "\"";
}

// Log text for a handle: "null" for a null handle, "unknown" for a handle no object of the project
// matches, else the kind and quoted name, such as comp "Main".
template <typename Handle, typename Object>
std::string describe(const char* kind, Handle handle, Object* object, const std::string& name) {
    if (!handle)
        return "null";
    return object ? quoted(kind, name) : "unknown";
}

// A ratio logs as num/den, such as 30000/1001, and a null pointer logs as "null".
std::string ratioText(const A_Ratio* r) {
    return r ? std::to_string(r->num) + "/" + std::to_string(r->den) : "null";
}

std::string timeText(const A_Time* t) {
    return t ? std::to_string(t->value) + "/" + std::to_string(t->scale) : "null";
}

// A zero-terminated UTF-16 name as text (units outside ASCII as '?'); false
// when no terminating zero comes within the length limit.
bool readName(const A_UTF16Char* name, std::string& text) {
    text.clear();
    if (!name)
        return false;
    // Units at or above 0x80 become '?', so the text holds only ASCII; the loop runs
    // kMaxNameLength + 1 times so that the terminating zero may sit at index kMaxNameLength.
    for (int i = 0; i <= kMaxNameLength; ++i) {
        const A_UTF16Char c = name[i];
        if (c == 0)
            return true;
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return false;
}

// Both parts must be positive, so 0/1, 24/0 and negative ratios are refused; this also keeps
// createComp's frame-rate division away from a zero denominator.
bool validRatio(const A_Ratio* r) {
    return r && r->num > 0 && r->den > 0;
}

// The host of the running command, or null.
Host* serving() {
    // Every callback below first asks for this host and answers kBadCallbackParamError when none
    // is running a command.
    return Host::current();
}

}  // namespace

// Handles -------------------------------------------------------------------

// Every composition the project knows: its list and the effect's own.
template <typename Fn>
void forEachComp(Project& project, Fn fn) {
    for (const auto& comp : project.compositions)
        fn(comp.get());
    // The effect's composition is visited only when the project's list lacks it, so no composition
    // is passed to fn twice.
    if (project.effectComposition &&
        std::none_of(project.compositions.begin(), project.compositions.end(),
                     [&](const auto& c) { return c.get() == project.effectComposition; }))
        fn(project.effectComposition);
}

Layer* findLayer(Project& project, AEGP_LayerH handle) {
    if (!handle)
        return nullptr;
    // The effect layer is checked before the scan, so it is found even when no composition lists
    // it among its layers.
    if (layerHandle(project.effectLayer) == handle)
        return project.effectLayer;
    Layer* found = nullptr;
    forEachComp(project, [&](Composition* comp) {
        for (const auto& layer : comp->layers)
            if (layerHandle(layer.get()) == handle)
                found = layer.get();
    });
    return found;
}

Composition* findComp(Project& project, AEGP_CompH handle) {
    Composition* found = nullptr;
    forEachComp(project, [&](Composition* comp) {
        // A null handle matches nothing, whatever compHandle gives for a composition.
        if (handle && compHandle(comp) == handle)
            found = comp;
    });
    return found;
}

Composition* findItem(Project& project, AEGP_ItemH handle) {
    Composition* found = nullptr;
    forEachComp(project, [&](Composition* comp) {
        if (handle && itemHandle(comp) == handle)
            found = comp;
    });
    return found;
}

std::string describeLayer(Project& project, AEGP_LayerH handle) {
    Layer* layer = findLayer(project, handle);
    return describe("layer", handle, layer, layer ? layer->name : "");
}

std::string describeComp(Project& project, AEGP_CompH handle) {
    Composition* comp = findComp(project, handle);
    return describe("comp", handle, comp, comp ? comp->name : "");
}

std::string describeItem(Project& project, AEGP_ItemH handle) {
    Composition* comp = findItem(project, handle);
    return describe("item", handle, comp, comp ? comp->name : "");
}

void Callbacks::offerCompSuites(SuiteRegistry& registry) {
    registry.offer(AEGP_LAYER_SUITE_NAME, AEGP_LAYER_SUITE_VERSION, &kLayerSuite);
    registry.offer(AEGP_COMP_SUITE_NAME, AEGP_COMP_SUITE_VERSION, &kCompSuite);
    registry.offer(AEGP_ITEM_SUITE_NAME, AEGP_ITEM_SUITE_VERSION, &kItemSuite);
}

// "AEGP Layer Suite" 15 ----------------------------------------------------

A_Err Callbacks::getLayerParentComp(AEGP_LayerH layerH, AEGP_CompH* comp) {
    Host* host = serving();
    if (!host || !comp)
        return kBadCallbackParamError;
    *comp = nullptr;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_GetLayerParentComp");
    Layer* layer = findLayer(project, layerH);
    // An injected error wins over the lookup; a fault with only nullResult keeps err at A_Err_NONE
    // but leaves *comp null.
    A_Err err = fault.error ? fault.error : layer ? A_Err_NONE : kUnknownObjectError;
    if (!err && !fault.nullResult) {
        Composition* parent = nullptr;
        forEachComp(project, [&](Composition* c) {
            for (const auto& l : c->layers)
                if (l.get() == layer)
                    parent = c;
        });
        // The effect layer, when no composition lists it, belongs to the effect's composition.
        if (!parent && layer == project.effectLayer)
            parent = project.effectComposition;
        *comp = compHandle(parent);
    }
    // The call is logged after the work, with the error it answers; the handle is looked up again
    // to name the layer.
    host->recordAegpCall("AEGP_GetLayerParentComp(" + describeLayer(project, layerH) + ")", err);
    return err;
}

A_Err Callbacks::isAddLayerValid(AEGP_ItemH itemH, AEGP_CompH compH, A_Boolean* valid) {
    Host* host = serving();
    if (!host || !valid)
        return kBadCallbackParamError;
    *valid = 0;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_IsAddLayerValid");
    Composition* source = findItem(project, itemH);
    Composition* target = findComp(project, compH);
    // An injected error comes first, then an unknown item or composition; only with no error is
    // *valid written, and it stays 0 otherwise.
    const A_Err err = fault.error          ? fault.error
                      : (source && target) ? A_Err_NONE
                                           : kUnknownObjectError;
    // A composition cannot hold itself.
    if (!err)
        *valid = !host->faults().refuseAddLayer && source != target;
    host->recordAegpCall("AEGP_IsAddLayerValid(" + describeItem(project, itemH) + ", " +
                             describeComp(project, compH) + ")",
                         err);
    return err;
}

A_Err Callbacks::addLayer(AEGP_ItemH itemH, AEGP_CompH compH, AEGP_LayerH* addedLayer) {
    Host* host = serving();
    if (!host || !addedLayer)
        return kBadCallbackParamError;
    *addedLayer = nullptr;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_AddLayer");
    Composition* source = findItem(project, itemH);
    Composition* target = findComp(project, compH);
    A_Err err = fault.error ? fault.error : (source && target) ? A_Err_NONE : kUnknownObjectError;
    // Where isAddLayerValid answers a false validity, addLayer refuses the same cases, the
    // refuseAddLayer flag or adding a composition to itself, with kBadCallbackParamError.
    if (!err && (host->faults().refuseAddLayer || source == target))
        err = kBadCallbackParamError;
    if (!err) {
        // New layers go on top.
        auto layer = std::make_unique<Layer>();
        // The new layer takes its source's name and records the undo group open at this call.
        layer->name = source->name;
        layer->source = &source->item;
        layer->undoGroup = project.currentUndoGroup();
        // With nullResult the layer is still added to the composition; only the handle given back
        // is null.
        if (!fault.nullResult)
            *addedLayer = layerHandle(layer.get());
        // Index 0 of layers is the top, so the newest layer comes first; the handle taken above
        // stays valid because moving the unique_ptr keeps the object's address.
        target->layers.insert(target->layers.begin(), std::move(layer));
    }
    host->recordAegpCall(
        "AEGP_AddLayer(" + describeItem(project, itemH) + ", " + describeComp(project, compH) + ")",
        err);
    return err;
}

// "AEGP Comp Suite" 26 -----------------------------------------------------

A_Err Callbacks::getItemFromComp(AEGP_CompH compH, AEGP_ItemH* item) {
    Host* host = serving();
    if (!host || !item)
        return kBadCallbackParamError;
    *item = nullptr;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_GetItemFromComp");
    Composition* comp = findComp(project, compH);
    const A_Err err = fault.error ? fault.error : comp ? A_Err_NONE : kUnknownObjectError;
    // With nullResult the call succeeds but *item stays null.
    if (!err && !fault.nullResult)
        *item = itemHandle(comp);
    host->recordAegpCall("AEGP_GetItemFromComp(" + describeComp(project, compH) + ")", err);
    return err;
}

A_Err Callbacks::getCompFramerate(AEGP_CompH compH, A_FpLong* fps) {
    Host* host = serving();
    if (!host || !fps)
        return kBadCallbackParamError;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_GetCompFramerate");
    Composition* comp = findComp(project, compH);
    const A_Err err = fault.error ? fault.error : comp ? A_Err_NONE : kUnknownObjectError;
    // No handle is handed out here, so only fault.error matters; on any error *fps is left as the
    // caller had it.
    if (!err)
        *fps = comp->frameRate;
    host->recordAegpCall("AEGP_GetCompFramerate(" + describeComp(project, compH) + ")", err);
    return err;
}

A_Err Callbacks::createComp(AEGP_ItemH parentFolder, const A_UTF16Char* name, A_long width,
                            A_long height, const A_Ratio* pixelAspectRatio, const A_Time* duration,
                            const A_Ratio* framerate, AEGP_CompH* newComp) {
    Host* host = serving();
    if (!host || !newComp)
        return kBadCallbackParamError;
    *newComp = nullptr;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_CreateComp");
    std::string text;
    // The name is read before any check so the log can show it, or "bad name", even when the call
    // is refused.
    const bool named = readName(name, text);

    // Only the project's root folder (null) exists; the rest must be a
    // composition this host can make.
    A_Err err = fault.error;
    // Any non-null folder handle is unknown, since the root folder is the only folder.
    if (!err && parentFolder)
        err = kUnknownObjectError;
    // Example of refusals: width 3, a 0/1 frame rate, a duration of 0 or a duration with scale 0
    // each give kBadCallbackParamError.
    if (!err && (!named || width < kMinCompSize || width > kMaxCompSize || height < kMinCompSize ||
                 height > kMaxCompSize || !validRatio(pixelAspectRatio) || !validRatio(framerate) ||
                 !duration || duration->value <= 0 || duration->scale == 0))
        err = kBadCallbackParamError;
    // Unlike addLayer, nullResult here makes no composition at all, and *newComp stays null.
    if (!err && !fault.nullResult) {
        auto comp = std::make_unique<Composition>();
        comp->name = text;
        comp->width = width;
        comp->height = height;
        comp->pixelAspect = *pixelAspectRatio;
        comp->duration = *duration;
        comp->frameRateRatio = *framerate;
        // The frame rate is kept both as the given ratio and as its quotient, such as 30000/1001
        // giving about 29.97.
        comp->frameRate = double(framerate->num) / double(framerate->den);
        comp->undoGroup = project.currentUndoGroup();
        *newComp = compHandle(comp.get());
        project.compositions.push_back(std::move(comp));
    }

    // Two longs with an 'x' fit easily in 64 bytes, so snprintf never truncates here.
    char size[64];
    std::snprintf(size, sizeof(size), "%ldx%ld", static_cast<long>(width),
                  static_cast<long>(height));
    host->recordAegpCall("AEGP_CreateComp(" + describeItem(project, parentFolder) + ", " +
                             (named ? "\"" + text + "\"" : std::string("bad name")) + ", " + size +
                             ", par " + ratioText(pixelAspectRatio) + ", duration " +
                             timeText(duration) + ", fps " + ratioText(framerate) + ")",
                         err);
    return err;
}

// "AEGP Item Suite" 14 -----------------------------------------------------

A_Err Callbacks::getItemDimensions(AEGP_ItemH itemH, A_long* width, A_long* height) {
    Host* host = serving();
    if (!host || !width || !height)
        return kBadCallbackParamError;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_GetItemDimensions");
    Composition* comp = findItem(project, itemH);
    const A_Err err = fault.error ? fault.error : comp ? A_Err_NONE : kUnknownObjectError;
    // Width and height are written only on success; on error the caller's values stay as they
    // were.
    if (!err) {
        *width = comp->width;
        *height = comp->height;
    }
    host->recordAegpCall("AEGP_GetItemDimensions(" + describeItem(project, itemH) + ")", err);
    return err;
}

A_Err Callbacks::getItemDuration(AEGP_ItemH itemH, A_Time* duration) {
    Host* host = serving();
    if (!host || !duration)
        return kBadCallbackParamError;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_GetItemDuration");
    Composition* comp = findItem(project, itemH);
    const A_Err err = fault.error ? fault.error : comp ? A_Err_NONE : kUnknownObjectError;
    // The duration is copied whole, value and scale, as createComp stored it.
    if (!err)
        *duration = comp->duration;
    host->recordAegpCall("AEGP_GetItemDuration(" + describeItem(project, itemH) + ")", err);
    return err;
}

A_Err Callbacks::getItemPixelAspectRatio(AEGP_ItemH itemH, A_Ratio* pixelAspectRatio) {
    Host* host = serving();
    if (!host || !pixelAspectRatio)
        return kBadCallbackParamError;
    Project& project = host->project();
    const CallFault fault = faultOf(*host, "AEGP_GetItemPixelAspectRatio");
    Composition* comp = findItem(project, itemH);
    const A_Err err = fault.error ? fault.error : comp ? A_Err_NONE : kUnknownObjectError;
    if (!err)
        *pixelAspectRatio = comp->pixelAspect;
    host->recordAegpCall("AEGP_GetItemPixelAspectRatio(" + describeItem(project, itemH) + ")", err);
    return err;
}

// Undo groups of "AEGP Utility Suite" 13 -----------------------------------

// Groups nest: each start opens a group inside the innermost open one, each
// end closes the innermost; an end with none open is an error.
A_Err Callbacks::startUndoGroup(const A_char* undoName) {
    Host* host = serving();
    if (!host)
        return kBadCallbackParamError;
    Project& project = host->project();
    A_Err err = faultOf(*host, "AEGP_StartUndoGroup").error;
    if (!err && !undoName)
        err = kBadCallbackParamError;
    if (!err) {
        UndoGroup group;
        group.name = undoName;
        // Depth is the number of groups open before this one, so an outermost group has depth 0.
        group.depth = static_cast<int>(project.openUndoGroups.size());
        // The parent is the group that was innermost before this start, read before this group is
        // pushed.
        group.parent = project.currentUndoGroup();
        project.undoGroups.push_back(group);
        // openUndoGroups holds indices into undoGroups, so undoGroups must only grow and never be
        // reordered while any group is open.
        project.openUndoGroups.push_back(static_cast<int>(project.undoGroups.size()) - 1);
    }
    host->recordAegpCall(
        "AEGP_StartUndoGroup(" + (undoName ? "\"" + std::string(undoName) + "\"" : "null") + ")",
        err);
    return err;
}

A_Err Callbacks::endUndoGroup() {
    Host* host = serving();
    if (!host)
        return kBadCallbackParamError;
    Project& project = host->project();
    A_Err err = faultOf(*host, "AEGP_EndUndoGroup").error;
    // An end with no group open is refused rather than ignored.
    if (!err && project.openUndoGroups.empty())
        err = kBadCallbackParamError;
    if (!err) {
        // The closed group stays in undoGroups, marked closed, so layers and compositions that
        // recorded it still name it.
        project.undoGroups[static_cast<std::size_t>(project.openUndoGroups.back())].closed = true;
        project.openUndoGroups.pop_back();
    }
    host->recordAegpCall("AEGP_EndUndoGroup()", err);
    return err;
}

}  // namespace host
