// The parsed document of a structure's mmCIF text, shared by the units that
// read it (the atoms, the model confidence, the secondary structure), so that
// a run parses the text once. For units compiled as C++17 (gemmi's CIF
// document).
#pragma once

#include <gemmi/cif.hpp>
#include <string_view>

namespace kavo {

// The document of `text`, parsed on the first call for that text on this
// thread and kept for the next calls with the same text. A text that does
// not parse throws as gemmi's reader does (`name` names the text there) and
// is not kept. The reference is valid until a call with another text on the
// same thread.
gemmi::cif::Document& mmcif_document(std::string_view text, const char* name);

}  // namespace kavo
