// Parameter file reader and the settings check on arbitrary bytes.
#include "core/file.h"
#include "fuzz/fuzz_common.h"
#include "input/parameter_file.h"
#include "run/settings_rules.h"

// Parses the input from a temporary stream and hands the settings to check_settings. Their values
// are not examined; a kavo::Fatal from either step is an accepted refusal, so findings are crashes
// and other exceptions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    kavo::FilePtr file(
        kavo_fuzz::memory_stream(std::string(reinterpret_cast<const char*>(data), size)));
    kavo::Settings settings;
    kavo::Diagnostics diagnostics;
    try {
        kavo::read_parameter_file(file.get(), settings, diagnostics, "params");
        kavo::check_settings(settings);
    } catch (const kavo::Fatal&) {}
    return 0;
}
