// Files built into the program for the --html page (cmake/embed_files.cmake):
// its template (src/report/html_report.html) and the molecular viewer it
// inlines (third_party/3dmol) with the viewer's licences.
#pragma once

#include <cstddef>

namespace kavo::embedded {

extern const unsigned char html_template[];
extern const std::size_t html_template_size;
extern const unsigned char viewer_script[];
extern const std::size_t viewer_script_size;
extern const unsigned char viewer_licence[];
extern const std::size_t viewer_licence_size;
extern const unsigned char viewer_bundled_licences[];
extern const std::size_t viewer_bundled_licences_size;

}  // namespace kavo::embedded
