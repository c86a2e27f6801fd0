// getpid() for programs that node runs: Emscripten's C library answers 42 in every process, so
// names made from it (temporary folders of tests running side by side) would collide. Linked
// with --wrap=__syscall_getpid, the process's real id comes from node.
#include <emscripten/emscripten.h>

EM_JS(int, sp_node_process_id, (), {
    return (typeof process === 'object' && process.pid) ? process.pid : 42;
});

extern "C" long __wrap___syscall_getpid() { return sp_node_process_id(); }
