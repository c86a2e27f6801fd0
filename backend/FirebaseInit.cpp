/*
 * Launches remote configuration: creation settles which copy survives, its start requests the
 * dependency check, and the check's callback leads on to the manager's Init(). The manager is
 * resolved to a plain pointer first, so the worker thread need not touch the scene reference.
 */
#include "backend/FirebaseInit.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/remote_config/RemoteConfigSdk.h"

FirebaseInit* FirebaseInit::instance = nullptr;

void FirebaseInit::onCreated() {
    if (instance != nullptr) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().keepAcrossReload(object());
}

void FirebaseInit::onDestroyed() {
    if (instance == this) instance = nullptr;
}

void FirebaseInit::onStart() {
    // Keeps a copy that is not the singleton from starting a second chain.
    if (instance != this) return;
    sp::RemoteConfigSdk* sdk = sp::RemoteConfigSdk::current();
    if (sdk == nullptr) {
        sp::Log::error("[FirebaseLog]: no remote-config SDK; remote configuration is off");
        return;
    }
    manager_ = rcManager.get();
    // The callback holds `this` and the SDK as raw pointers, so both must live until it has run.
    sdk->checkDependencies([this, sdk](sp::RemoteConfigSdk::DependencyStatus status) {
        // Worker thread.
        if (status != sp::RemoteConfigSdk::DependencyStatus::Available) {
            sp::Log::error(std::string("Could not resolve all Firebase dependencies: ") +
                           sp::RemoteConfigSdk::statusName(status));
            return;
        }
        sp::Log::info("[FirebaseLog]: initialized");
        sdk->defaultApp()->setAnalyticsCollection(true);
        LoadRCManager();
    });
}

void FirebaseInit::LoadRCManager() {
    sp::Log::info("[FirebaseLog]: loading rc");
    if (manager_ == nullptr) {
        sp::Log::error("[FirebaseLog]: no remote-config manager is set; remote configuration stops");
        return;
    }
    manager_->Init();
}

// Skips Init() and the defaults; the manager refuses the fetch if its app is not yet stored.
void FirebaseInit::SyncRC() {
    if (ORVETH::OV::FirebaseRCManager* manager = rcManager.get()) manager->FetchRemoteConfig();
}
