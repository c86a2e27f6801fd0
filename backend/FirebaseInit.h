#pragma once

#include "backend/FirebaseRCManager.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// Bootstrap of remote configuration: checks the SDK's dependencies, switches analytics collection
/// on and starts the remote-config manager. A singleton that survives scene reloads; a later copy
/// destroys its object at once. The chain runs once, from the first frame of the surviving one.
///
/// The dependency check continues on the SDK's worker thread: from there to the start of setting
/// the defaults, only the log, the SDK and the manager's `app` are touched.
class FirebaseInit : public sp::Component {
public:
    /// The one live bootstrap, or null.
    static FirebaseInit* instance;

    /// The remote-config manager (scene data).
    sp::Ref<ORVETH::OV::FirebaseRCManager> rcManager;

    /// Logs and runs Init() of the manager.
    void LoadRCManager();
    /// Fetches and activates again, without a callback.
    void SyncRC();

    void visitRefs(sp::RefVisitor& v) override { v(rcManager); }

protected:
    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;

private:
    /// rcManager resolved on the main thread before the chain leaves it.
    ORVETH::OV::FirebaseRCManager* manager_ = nullptr;
};
