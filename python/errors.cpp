// kavo.Error: the library's one error type (kavo::Fatal) as a Python exception.
#include <exception>
#include <string_view>

#include "bindings.h"
#include "core/error.h"

namespace kavo::python {

// Strips the console framing from a fatal text. "X error...\nNo such file!\n...now exiting to
// system...\n" loses its first line, then the final line break, then the trailer and the line
// break before it, leaving "No such file!".
std::string fatal_message(const std::string& text) {
    std::string_view s(text);
    const auto first_end = s.find('\n');
    if (first_end != std::string_view::npos) {
        // The first line goes only if it ends in one of these two spellings; otherwise it is part
        // of the message and stays.
        const std::string_view first = s.substr(0, first_end);
        if (first.ends_with("error...") || first.ends_with("errror..."))
            s.remove_prefix(first_end + 1);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    constexpr std::string_view trailer = "...now exiting to system...";
    // Blanks and line breaks are trimmed before this test, or the trailer would not stand at the
    // end, and again after it.
    if (s.ends_with(trailer)) s.remove_suffix(trailer.size());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    // When the trimming leaves nothing, the whole text is returned, so the exception does not lose
    // its message.
    return std::string(s.empty() ? std::string_view(text) : s);
}

py::list text_list(const std::vector<std::string>& texts) {
    py::list out;
    for (const auto& t : texts) out.append(py::str(t));
    return out;
}

void bind_errors(py::module_& m) {
    // This puts Error into the module, where the translator below finds it again by name.
    py::exception<kavo::Fatal> error(m, "Error", PyExc_Exception);
    error.doc() =
        "A fatal condition of the library (the command line would end with exit status 1).\n"
        "\n"
        "str(e) is the message; e.text is the exact text the command line prints, and\n"
        "e.stream the stream it goes to ('stderr' or 'stdout').\n"
        "\n"
        "Example:\n"
        "\n"
        ">>> try:\n"
        "...     kavo.read_structure(\"no-such-file.pdb\")\n"
        "... except kavo.Error as e:\n"
        "...     print(e, \"|\", e.stream)\n"
        "'no-such-file.pdb' - There is no such file! | stderr";
    // Only kavo::Fatal is caught; any other exception leaves the function again, and pybind11
    // hands it to the next translator.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const kavo::Fatal& e) {
            // Looked up here rather than kept in a global: the module owns the type.
            const py::object type = py::module_::import("kavo").attr("Error");
            // The instance is made by hand so that text and stream can be set on it before it is
            // raised.
            py::object exc = type(fatal_message(e.text()));
            exc.attr("text") = e.text();
            exc.attr("stream") = e.stream() == kavo::Stream::out ? "stdout" : "stderr";
            PyErr_SetObject(type.ptr(), exc.ptr());
        }
    });
}

}  // namespace kavo::python
