#pragma once

// A stand-in for the host application, for tests and for rendering from the
// command line. It loads a built effect plug-in by path, reads its
// registration, and drives it through EffectMain with real input and output
// records. Everything the plug-in may reach of the host it reaches the way it
// would in the real host: the callbacks of the input record and the suites
// handed out by the basic suite. What the plug-in did is recorded for the
// tests to inspect, and faults can be injected.
//
// Layout:
//   PluginLibrary   the loaded file and its symbols
//   SuiteRegistry   suites by name and version, with acquire/release counts
//   HostSuites.cpp  the C-callable callbacks and suite tables
//   World           8-bit, 16-bit and float pixel blocks
//   Iterate         the row-parallel engine of the iterate suites
//   Project         compositions, layers and streams over time

#include "PF_Effect.h"
#include "PF_Suites.h"
#include "host/CallFault.h"
#include "host/FrameHost.h"
#include "host/PluginLibrary.h"
#include "host/Project.h"
#include "host/SuiteRegistry.h"
#include "host/World.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The host's sides of PF_ProgPtr (one per effect instance) and of the
// registration handle.
struct PF_ProgressInfo_;
struct PF_PluginData_;

namespace host {

// Error codes of the host's own for callbacks called with bad arguments.
constexpr PF_Err kBadCallbackParamError = 0x48424350;  // 'HBCP'
constexpr PF_Err kUnknownWorldError = 0x4857524c;      // 'HWRL'

// Everything the plug-in passed in its registration call.
struct Registration {
    int calls = 0;
    PF_PluginDataPtr handle = nullptr;
    std::optional<std::string> name;
    std::optional<std::string> matchName;
    std::optional<std::string> category;
    std::optional<std::string> entryPoint;
    A_long kind = 0;
    A_long apiMajor = 0;
    A_long apiMinor = 0;
    A_long reservedInfo = 0;
    std::optional<std::string> supportUrl;
};

// One call of AEGP_RegisterWithAEGP.
struct PluginIdRequest {
    AEGP_GlobalRefcon globalRefcon = nullptr;
    std::optional<std::string> name;
    AEGP_PluginID* idSlot = nullptr;  // where the plug-in asked for its id
    A_Err result = A_Err_NONE;
    AEGP_PluginID issued = 0;  // 0 when refused
};

// One call of PF_UpdateParamUI, with a copy of the record passed.
struct ParamUIUpdate {
    PF_ParamIndex index = 0;
    PF_ParamDef def{};
    bool ownRecord = false;  // the record passed was the command's own entry `index`
};

// Changed parameters and the Create button ----------------------------------

// One call of the AEGP interface, layer, comp, item and undo functions: the
// function and its arguments as text (objects by their names, e.g.
// `AEGP_AddLayer(item "Art", comp "Main")`), and what it returned.
struct AegpCall {
    std::string text;
    A_Err result = A_Err_NONE;
};

// Error of the host's own for a handle that names no object of the project.
constexpr A_Err kUnknownObjectError = 0x484f424a;  // 'HOBJ'

// ---------------------------------------------------------------------------

// Faults to inject. The default is a host that works.
struct Faults {
    int failAddParamAt = 0;  // add_param call number (1-based) that fails; 0: none
    PF_Err addParamError = PF_Err_OUT_OF_MEMORY;
    A_Err refuseRegistration = A_Err_NONE;  // non-zero: AEGP_RegisterWithAEGP fails with it
    PF_Err registrationCallbackResult = PF_Err_NONE;  // returned by the registration callback
    // Changed parameters and the Create button
    PF_Err updateParamUIError = PF_Err_NONE;  // PF_UpdateParamUI returns it (after recording)
    bool refuseAddLayer = false;              // AEGP_IsAddLayerValid answers no
};

// The parts of the input record that a host sets per command.
struct InDataSettings {
    A_long currentTime = 0;
    A_long timeStep = 1;
    A_u_long timeScale = 25;
    A_long width = 1920;
    A_long height = 1080;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
};

class Host {
public:
    // Loads the plug-in at path; loaded() tells whether it worked.
    explicit Host(const std::string& pluginPath);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool loaded() const;
    const std::string& loadError() const { return loadError_; }

    SuiteRegistry& suites() { return suites_; }
    const SuiteRegistry& suites() const { return suites_; }
    Faults& faults() { return faults_; }
    // Makes one host function fail (see CallFault), e.g. "checkout_param",
    // "AEGP_CreateComp", or "new_world" for the worlds the host allocates;
    // replaces its fault and counts its calls from here. CallFault{} makes it
    // work again.
    void injectFault(const std::string& function, const CallFault& fault);
    // Counts a call of a host function and answers its fault when this call
    // is struck (the host functions' side).
    std::optional<CallFault> hitFault(const std::string& function);
    InDataSettings& settings() { return settings_; }
    Project& project() { return project_; }
    // Threads of the iterate suites (0: as many as the machine has).
    void setIterateThreads(unsigned n) { iterateThreads_ = n; }
    // Called at the end of each iterate call that filled its world without
    // an error, on the plug-in's thread, with the refcon the plug-in handed
    // to the pixel callbacks and the world they filled; while it runs, what
    // the refcon leads to is as the callbacks saw it. None: no call.
    using IterateWatcher = std::function<void(const void* refcon, const World& filled)>;
    void setIterateWatcher(IterateWatcher watcher) { iterateWatcher_ = std::move(watcher); }

    // Registration: calls PluginDataEntryFunction2 and returns its result.
    PF_Err readRegistration();
    const Registration& registration() const { return registration_; }
    // The opaque handle this host passes to the registration entry.
    PF_PluginDataPtr registrationHandle() const { return registrationHandle_.get(); }

    // A fresh input record for one command, with this host's callbacks.
    PF_InData makeInData();

    // Sends one command through EffectMain with the given records.
    PF_Err send(PF_Cmd cmd, PF_InData& in, PF_OutData& out, PF_ParamDef** params,
                PF_LayerDef* output, void* extra);
    // Sends one command with a fresh input record and the host's parameter
    // array. Parameter set-up first drops every parameter but the input.
    PF_Err send(PF_Cmd cmd, PF_OutData& out, void* extra = nullptr, PF_LayerDef* output = nullptr);

    // The host's parameter list: index 0 is the input layer, then copies of
    // every definition that add_param accepted, in order. A deque, so that
    // the array handed to a command stays valid while add_param appends.
    const std::deque<PF_ParamDef>& params() const { return params_; }
    std::deque<PF_ParamDef>& params() { return params_; }
    int addParamCalls() const { return addParamCalls_; }
    // The index passed with each add_param call of the last parameter set-up;
    // the host takes only PF_PARAM_INDEX_APPEND.
    const std::vector<PF_ParamIndex>& addParamIndices() const { return addParamIndices_; }
    int checkouts() const;
    int checkins() const;

    // AEGP_RegisterWithAEGP calls, in order.
    std::vector<PluginIdRequest> pluginIdRequests() const;
    // The id the plug-in holds now, read through the address it handed to the
    // last registration call; nullopt before any such call, or when that
    // address does not lie in the plug-in's own data.
    std::optional<AEGP_PluginID> pluginIdHeld() const;

    std::vector<ParamUIUpdate> paramUIUpdates() const;
    int sprintfCalls() const;

    // A world owned by this host; its record can be handed to the plug-in.
    World& newWorld(Depth depth, A_long width, A_long height, A_long rowPadding = 0);
    // The host's world behind a record, or null when this host did not make it.
    World* findWorld(const PF_EffectWorld* world);

    // --- Frame rendering (Frame.h) ---
    // Removes a world from this host and hands it to the caller; null when
    // this host did not make it.
    std::unique_ptr<World> takeWorld(const World* world);
    // Takes a world back (one handed out by takeWorld) to serve it again.
    World& adoptWorld(std::unique_ptr<World> world);

    // The host whose command is running on this thread, or null.
    static Host* current();

    // Changed parameters and interface updates --------------------------------
    // As a host sends them: the plug-in gets copies of the host's parameters
    // with their change flags cleared; afterwards the host keeps the records'
    // flags and ui_flags, and takes a value only where the plug-in set
    // PF_ChangeFlag_CHANGED_VALUE.

    // The user changed parameter `index`: PF_Cmd_USER_CHANGED_PARAM with its
    // extra record.
    PF_Err userChangedParam(PF_ParamIndex index, PF_OutData& out);
    PF_Err userChangedParam(PF_ParamIndex index);
    // The user picks choice `value` (from 1) of popup `index`: the value is
    // stored, then the changed-parameter command is sent. For a material:
    // choosePopup(PARAM_MATERIAL, 2) loads the Plastic preset.
    PF_Err choosePopup(PF_ParamIndex index, A_long value, PF_OutData& out);
    PF_Err choosePopup(PF_ParamIndex index, A_long value);
    // PF_Cmd_UPDATE_PARAMS_UI.
    PF_Err updateParamsUI(PF_OutData& out);
    PF_Err updateParamsUI();
    // Indices whose value the host took from the last of these commands.
    std::vector<PF_ParamIndex> takenValues() const { return takenValues_; }
    // The AEGP interface, layer, comp, item and undo calls, in order.
    std::vector<AegpCall> aegpCalls() const;
    // Adds a served call to that log (the suites' side).
    void recordAegpCall(std::string text, A_Err result);
    // ---- Frame set-up: parameters over time, pre-render, streams ----------
    // (host/FrameHost.cpp, host/StreamSuites.cpp, host/InterfaceSuite.cpp)

    FrameHost& frame() { return frame_; }
    const FrameHost& frame() const { return frame_; }
    // A key of a parameter's value: checkout_param answers the value at the
    // time asked (float sliders, angles and colours interpolated, the other
    // kinds held). A scalar for sliders, angles (degrees), popups, checkboxes.
    void setParamKey(PF_ParamIndex index, A_long time, double value);
    void setParamKey(PF_ParamIndex index, A_long time, PF_Pixel color);
    // Every checkout_param call, in order.
    std::vector<ParamCheckout> paramCheckouts() const;
    // The last checkout_param call of parameter `index`, if any.
    std::optional<ParamCheckout> lastParamCheckout(PF_ParamIndex index) const;
    // The value checkout_param answers for parameter `index` at `time`,
    // without a checkout.
    PF_ParamDef paramValueAt(PF_ParamIndex index, A_long time) const;
    // Every checkin_param call, in order.
    std::vector<ParamCheckin> paramCheckins() const;
    // Points a layer parameter at a layer of the project, or at none (null).
    void setLayerParam(PF_ParamIndex index, const Layer* layer);
    // Every checkout_layer call, in order, for the render that follows.
    std::vector<LayerCheckout> layerCheckouts() const;
    // Sends the smart pre-render command for `request` with `out` as the
    // output record; answers the command's result.
    PF_Err preRender(const PF_LRect& request, PF_PreRenderOutput& out);

    // Makes this host the current one of the calling thread while it lives,
    // as during a command; for tests that call the plug-in's functions.
    class CommandScope {
    public:
        explicit CommandScope(Host& host);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        Host* previous_;
    };
    // ---- end of frame set-up -----------------------------------------------

private:
    friend struct Callbacks;
    class CurrentScope;

    PluginLibrary library_;
    std::string loadError_;
    PF_PluginDataEntryFunc2 dataEntry_ = nullptr;
    PF_EffectMainFunc effectMain_ = nullptr;
    std::unique_ptr<PF_ProgressInfo_> effectRef_;
    std::unique_ptr<PF_PluginData_> registrationHandle_;

    SuiteRegistry suites_;
    Faults faults_;
    CallFaults callFaults_;
    InDataSettings settings_;
    Project project_;
    unsigned iterateThreads_ = 4;
    IterateWatcher iterateWatcher_;

    Registration registration_;

    std::deque<PF_ParamDef> params_;
    int addParamCalls_ = 0;
    std::vector<PF_ParamIndex> addParamIndices_;
    // The parameter array of the command running, for PF_UpdateParamUI
    PF_ParamDef** commandParams_ = nullptr;

    // Guards what callbacks may touch from several render threads at once.
    mutable std::mutex mutex_;
    int checkouts_ = 0;
    int checkins_ = 0;
    std::vector<PluginIdRequest> idRequests_;
    std::vector<ParamUIUpdate> uiUpdates_;
    int sprintfCalls_ = 0;
    std::vector<std::unique_ptr<World>> worlds_;

    // Changed parameters and interface updates
    PF_Err sendOnParamCopies(PF_Cmd cmd, PF_OutData& out, void* extra);
    std::vector<PF_ParamIndex> takenValues_;
    std::vector<AegpCall> aegpCalls_;
    // Frame set-up state (host/FrameHost.cpp)
    FrameHost frame_;
};

}  // namespace host
