// One body for the deposited-format fuzz targets: a reader on arbitrary bytes,
// then the choice of set and segid, the mapping to coupling types and the
// repeat check. The first byte picks --flip-15n, --rdc-set and --chain.
#pragma once

#include <cstdlib>
#include <string>

#include "core/diagnostics.h"
#include "fuzz/fuzz_common.h"
#include "input/coupling_formats.h"

namespace kavo_fuzz {

// read(text, diagnostics) returns the listed couplings of one format.
template <class Reader>
int fuzz_deposited(const uint8_t* data, size_t size, Reader read) {
    silence_output();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    kavo::CouplingChoice choice;
    choice.flip_15n = (data[0] & 1) != 0;
    if (data[0] & 2) choice.rdc_set = (data[0] & 8) ? "501" : "1";
    if (data[0] & 4) choice.chains = {"A"};
    kavo::Diagnostics diagnostics;
    try {
        const auto listed = read(text, diagnostics);
        const kavo::Couplings c = kavo::couplings_from_listed(listed, "fuzz", choice, diagnostics);
        for (int i = 1; i <= c.n(); ++i)
            if (c.dcmax[static_cast<size_t>(i)] < 0 || c.dcmax[static_cast<size_t>(i)] > 4)
                std::abort();
    } catch (const kavo::Fatal&) {}
    return 0;
}

}  // namespace kavo_fuzz
