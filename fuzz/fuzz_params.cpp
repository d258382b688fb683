// Parameter file reader and the settings check on arbitrary bytes.
#include "driver/parameter_file.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    kavo::OptionState options;
    options.flags[1] = 1;
    options.files[1].reset(
        kavo_fuzz::memory_stream(std::string(reinterpret_cast<const char*>(data), size)));
    kavo::Settings settings;
    try {
        kavo::read_auto(options, settings, stdin);
        kavo::check_settings(settings);
    } catch (const kavo::Fatal&) {
    }
    return 0;
}
