#include "host/Host.h"

#include "host/HostCallbacks.h"
#include "host/ProjectHandles.h"

namespace host {

namespace {

thread_local Host* t_current = nullptr;

}  // namespace

// Makes a host the current one of this thread for one call into the
// plug-in; the callbacks and suites without a handle of their own find it
// through Host::current(). Scopes nest.
class Host::CurrentScope {
public:
    explicit CurrentScope(Host* host) : previous_(t_current) { t_current = host; }
    ~CurrentScope() { t_current = previous_; }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    Host* previous_;
};

Host* Host::current() {
    return t_current;
}

// Frame set-up: a command's current host for tests
Host::CommandScope::CommandScope(Host& host) : previous_(t_current) {
    t_current = &host;
}

Host::CommandScope::~CommandScope() {
    t_current = previous_;
}

Host::Host(const std::string& pluginPath)
    : effectRef_(new PF_ProgressInfo_{this}), registrationHandle_(new PF_PluginData_{this}) {
    Callbacks::offerSuites(suites_);

    // Index 0: the effect's input layer, supplied by the host.
    PF_ParamDef input{};
    input.param_type = PF_Param_LAYER;
    input.uu.id = 1;
    params_.push_back(input);

    if (!library_.open(pluginPath)) {
        loadError_ = library_.error();
        return;
    }
    dataEntry_ = library_.function<PF_PluginDataEntryFunc2>("PluginDataEntryFunction2");
    effectMain_ = library_.function<PF_EffectMainFunc>("EffectMain");
    if (!dataEntry_)
        loadError_ = "no PluginDataEntryFunction2 in " + pluginPath;
    else if (!effectMain_)
        loadError_ = "no EffectMain in " + pluginPath;
}

Host::~Host() = default;

bool Host::loaded() const {
    return dataEntry_ && effectMain_;
}

PF_Err Host::readRegistration() {
    if (!dataEntry_)
        return kBadCallbackParamError;
    CurrentScope scope(this);
    return dataEntry_(registrationHandle_.get(), guarded<&Callbacks::registration>,
                      Callbacks::basicSuite(), "Gluvane Stand-in Host", "1.0");
}

PF_InData Host::makeInData() {
    PF_InData in{};
    in.inter = Callbacks::interactCallbacks();
    in.utils = Callbacks::utilCallbacks();
    in.effect_ref = effectRef_.get();
    in.current_time = settings_.currentTime;
    in.time_step = settings_.timeStep;
    in.time_scale = settings_.timeScale;
    in.width = settings_.width;
    in.height = settings_.height;
    in.downsample_x = settings_.downsampleX;
    in.downsample_y = settings_.downsampleY;
    in.pica_basicP = Callbacks::basicSuite();
    return in;
}

PF_Err Host::send(PF_Cmd cmd, PF_InData& in, PF_OutData& out, PF_ParamDef** params,
                  PF_LayerDef* output, void* extra) {
    if (!effectMain_)
        return kBadCallbackParamError;
    CurrentScope scope(this);
    // The command's parameter array, known to the callbacks while it runs
    struct ParamsScope {
        PF_ParamDef**& slot;
        PF_ParamDef** previous;
        ~ParamsScope() { slot = previous; }
    } paramsScope{commandParams_, commandParams_};
    commandParams_ = params;
    return effectMain_(cmd, &in, &out, params, output, extra);
}

PF_Err Host::send(PF_Cmd cmd, PF_OutData& out, void* extra, PF_LayerDef* output) {
    if (cmd == PF_Cmd_PARAMS_SETUP) {
        params_.resize(1);
        addParamCalls_ = 0;
        addParamIndices_.clear();
    }
    // The array lives for this one command; the deque keeps its addresses
    // valid while add_param appends.
    std::vector<PF_ParamDef*> array;
    array.reserve(params_.size());
    for (PF_ParamDef& def : params_)
        array.push_back(&def);
    PF_InData in = makeInData();
    return send(cmd, in, out, array.data(), output, extra);
}

int Host::checkouts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return checkouts_;
}

int Host::checkins() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return checkins_;
}

std::vector<PluginIdRequest> Host::pluginIdRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return idRequests_;
}

std::optional<AEGP_PluginID> Host::pluginIdHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idRequests_.empty())
        return std::nullopt;
    // Only an address inside the plug-in's own data is a place that holds the
    // id after the call; anything else (a local of the call) is not read.
    const AEGP_PluginID* slot = idRequests_.back().idSlot;
    if (!library_.owns(slot, "EffectMain"))
        return std::nullopt;
    return *slot;
}

std::vector<ParamUIUpdate> Host::paramUIUpdates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uiUpdates_;
}

int Host::sprintfCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sprintfCalls_;
}

World& Host::newWorld(Depth depth, A_long width, A_long height, A_long rowPadding) {
    faultOf(*this, "new_world");
    auto world = std::make_unique<World>(depth, width, height, rowPadding);
    std::lock_guard<std::mutex> lock(mutex_);
    worlds_.push_back(std::move(world));
    return *worlds_.back();
}

World* Host::findWorld(const PF_EffectWorld* world) {
    if (!world)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& w : worlds_)
        if (w->effectWorld() == world)
            return w.get();
    return nullptr;
}

void Host::injectFault(const std::string& function, const CallFault& fault) {
    callFaults_.set(function, fault);
}

std::optional<CallFault> Host::hitFault(const std::string& function) {
    return callFaults_.hit(function);
}

}  // namespace host
