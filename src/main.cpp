// Thin entry point: the run lives in the library; a fatal error ends here.
#include <cstdio>
#include <new>

#include "cli/predict.h"
#include "core/error.h"
#include "report/output_file.h"

namespace {

int run(int argc, char** argv) {
    try {
        return kavo::run_kavo(argc, argv, stdin);
    } catch (const kavo::Fatal& e) {
        std::fflush(stdout);
        std::FILE* s = e.stream() == kavo::Stream::out ? stdout : stderr;
        std::fwrite(e.text().data(), 1, e.text().size(), s);
        std::fflush(s);
        return 1;
    } catch (const std::bad_alloc&) {
        // Memory exhausted outside the stages that name their arrays. Any
        // other exception is a fault of the program and is not caught.
        std::fflush(stdout);
        std::fputs("run-time error...\nNot enough memory ...\n...now exiting to system...\n",
                   stderr);
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // A report that did not reach its file is a failed run; a run that
    // failed already has its message.
    try {
        kavo::close_standard_output();
    } catch (const kavo::Fatal& e) {
        if (status == 0) std::fputs(e.text().c_str(), stderr);
        return 1;
    }
    return status;
}
