/*
 * Fills one table of Cairo function pointers by name on the first call; later calls return the
 * same table without looking anything up.
 */
#include "report/cairo_api.h"

#include "core/lazy_library.h"

namespace kavo {

const CairoApi& cairo_api() {
    // Initialised once, even with several threads.
    static const CairoApi api = [] {
        CairoApi a;
// #name turns the listed name into the symbol to look up, and decltype gives the pointer its type.
#define KAVO_CAIRO_LOAD(name)                    \
    a.name = reinterpret_cast<decltype(a.name)>( \
        library_symbol({"libcairo.so.2", "libcairo.so"}, #name, "writing a plot"));
        KAVO_CAIRO_FUNCTIONS(KAVO_CAIRO_LOAD)
#undef KAVO_CAIRO_LOAD
        return a;
    }();
    return api;
}

}  // namespace kavo
