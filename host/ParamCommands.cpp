// The changed-parameter and interface-update commands, sent on copies of the
// host's parameters as a host sends them, and the log of AEGP calls.

#include "host/Host.h"

namespace host {

PF_Err Host::sendOnParamCopies(PF_Cmd cmd, PF_OutData& out, void* extra) {
    // The plug-in works on copies whose change flags start cleared.
    std::vector<PF_ParamDef> copies(params_.begin(), params_.end());
    for (PF_ParamDef& def : copies)
        def.uu.change_flags = 0;
    std::vector<PF_ParamDef*> array;
    array.reserve(copies.size());
    for (PF_ParamDef& def : copies)
        array.push_back(&def);

    PF_InData in = makeInData();
    const PF_Err err = send(cmd, in, out, array.data(), nullptr, extra);

    // The host keeps the records' flags between commands and takes a value
    // only where the plug-in marked it changed, also after a failure: what
    // was written and marked before it stands.
    takenValues_.clear();
    for (std::size_t i = 0; i < copies.size() && i < params_.size(); ++i) {
        PF_ParamDef& kept = params_[i];
        const PF_ParamDef& sent = copies[i];
        kept.flags = sent.flags;
        kept.ui_flags = sent.ui_flags;
        if (sent.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) {
            kept.u = sent.u;
            takenValues_.push_back(static_cast<PF_ParamIndex>(i));
        }
    }
    return err;
}

PF_Err Host::userChangedParam(PF_ParamIndex index, PF_OutData& out) {
    PF_UserChangedParamExtra extra{};
    extra.param_index = index;
    return sendOnParamCopies(PF_Cmd_USER_CHANGED_PARAM, out, &extra);
}

PF_Err Host::userChangedParam(PF_ParamIndex index) {
    PF_OutData out{};
    return userChangedParam(index, out);
}

PF_Err Host::choosePopup(PF_ParamIndex index, A_long value, PF_OutData& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= params_.size() ||
        params_[static_cast<std::size_t>(index)].param_type != PF_Param_POPUP)
        return kBadCallbackParamError;
    params_[static_cast<std::size_t>(index)].u.pd.value = value;
    return userChangedParam(index, out);
}

PF_Err Host::choosePopup(PF_ParamIndex index, A_long value) {
    PF_OutData out{};
    return choosePopup(index, value, out);
}

PF_Err Host::updateParamsUI(PF_OutData& out) {
    return sendOnParamCopies(PF_Cmd_UPDATE_PARAMS_UI, out, nullptr);
}

PF_Err Host::updateParamsUI() {
    PF_OutData out{};
    return updateParamsUI(out);
}

std::vector<AegpCall> Host::aegpCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aegpCalls_;
}

void Host::recordAegpCall(std::string text, A_Err result) {
    std::lock_guard<std::mutex> lock(mutex_);
    aegpCalls_.push_back(AegpCall{std::move(text), result});
}

}  // namespace host
