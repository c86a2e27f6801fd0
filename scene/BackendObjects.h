#pragma once

namespace sp {

class World;

/// The scene objects of the backend client and the remote-configuration bootstrap: "API_Manager"
/// and "FirebaseInit" (with its FirebaseRCManager). Both are singletons that survive scene reloads;
/// the copies a reload makes remove themselves.
void buildBackendObjects(World& w);

}  // namespace sp
