/*
 * Opens shared libraries at run time and looks up symbols in them, keeping the handles in one map
 * that a mutex guards across threads. Handles are never closed here, so returned addresses stay
 * valid.
 */
#include "core/lazy_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "core/error.h"

namespace kavo {

void* library_symbol(std::initializer_list<const char*> libraries, const char* symbol,
                     const char* purpose) {
    static std::mutex m;
    static std::map<std::string, void*> opened;
    const std::lock_guard<std::mutex> lock(m);
    std::string tried, reason;
    for (const char* name : libraries) {
        // A new name starts as null and a failed open leaves it null, so a later call tries it
        // again.
        void*& handle = opened[name];
        if (!handle) handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            reason = e ? e : "";
            tried += (tried.empty() ? "" : ", ") + std::string(name);
            continue;
        }
        if (void* p = dlsym(handle, symbol)) return p;
        const char* e = dlerror();
        throw Fatal(format("Cannot find %s in %s, which %s needs: %s\n", symbol, name, purpose,
                           e ? e : ""));
    }
    throw Fatal(
        format("Cannot load %s, which %s needs: %s\n", tried.c_str(), purpose, reason.c_str()));
}

}  // namespace kavo
