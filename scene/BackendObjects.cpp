/*
 * Sets up the backend's scene objects: the API client gets its own, while the remote-config
 * manager shares one with FirebaseInit and is added first so FirebaseInit can hold a Ref to it.
 */
#include "scene/BackendObjects.h"

#include "backend/API_Manager.h"
#include "backend/FirebaseInit.h"
#include "backend/FirebaseRCManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sp {

void buildBackendObjects(World& w) {
    w.createObject("API_Manager").addComponent<ORVETH::OV::API_Manager>();
    SceneObject& firebase = w.createObject("FirebaseInit");
    auto& manager = firebase.addComponent<ORVETH::OV::FirebaseRCManager>();
    firebase.addComponent<FirebaseInit>().rcManager = Ref<ORVETH::OV::FirebaseRCManager>(manager);
}

}  // namespace sp
