/*
 * Tells a structure file's format from its leading bytes, unpacks gzip data under size limits and
 * words the messages about atoms, models and chains. Unpacking runs the inflate loop once if the
 * output is small enough to keep while it is being measured, and a second time otherwise. Damaged
 * input ends the run through nerror, while zlib's memory failures become bad_alloc. The message
 * functions only return text; printing it or ending the run is left to the caller.
 */
#include "input/structure_formats.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"

namespace kavo {

bool is_gzip(std::string_view bytes) {
    // The casts matter where char is signed: 0x8b would then read as -117 and not match.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

StructureFormat detect_format(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        const size_t first = line.find_first_not_of(" \t\r\v\f");
        if (first != std::string_view::npos) {
            line.remove_prefix(first);
            if (line[0] == '#') {
                pos = end + 1;
                continue;
            }
            // The CIF reserved word is case-insensitive.
            if (line.size() < 5) return StructureFormat::pdb;
            const std::string_view word = line.substr(0, 5);
            // Setting bit 0x20 lowers an ASCII capital, so D (0x44) becomes d (0x64). The
            // underscore is compared as it stands, because this step is only meant for letters.
            for (size_t i = 0; i < 4; ++i)
                if ((word[i] | 0x20) != "data"[i]) return StructureFormat::pdb;
            return word[4] == '_' ? StructureFormat::mmcif : StructureFormat::pdb;
        }
        pos = end + 1;
    }
    return StructureFormat::pdb;
}

namespace {

// Owns the zlib state, so that it is released even when a sink throws. A copy would release the
// same state twice.
struct Inflater {
    z_stream zs{};
    Inflater() {
        // 15 + 16: a gzip wrapper with its CRC and length checks.
        if (inflateInit2(&zs, 15 + 16) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&zs); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

[[noreturn]] void bad_gzip(const std::string& name, const std::string& why) {
    nerror("The gzip file '" + name + "' cannot be read: " + why);
}

// Every decompressed chunk of every member in turn goes to `sink`.
template <class Sink>
void inflate_members(std::string_view bytes, const std::string& name, Sink&& sink) {
    Inflater in;
    auto* next = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    char chunk[65536];
    while (true) {
        in.zs.next_in = const_cast<Bytef*>(next);
        // avail_in is narrower than size_t on 64-bit systems, so a large input is handed over in
        // pieces; next and left keep the place in the whole input.
        const uInt give = left > UINT_MAX ? UINT_MAX : static_cast<uInt>(left);
        in.zs.avail_in = give;
        in.zs.next_out = reinterpret_cast<Bytef*>(chunk);
        in.zs.avail_out = sizeof chunk;
        const int rc = inflate(&in.zs, Z_NO_FLUSH);
        // Passed on before rc is looked at, since the call that reports the end of a member can
        // also deliver its last bytes.
        sink(std::string_view(chunk, sizeof chunk - in.zs.avail_out));
        const size_t used = give - in.zs.avail_in;
        next += used;
        left -= used;
        if (rc == Z_STREAM_END) {
            // Members written one after the other form one file; other
            // trailing bytes are ignored, as gzip itself does.
            if (!is_gzip(std::string_view(reinterpret_cast<const char*>(next), left))) break;
            inflateReset(&in.zs);
            continue;
        }
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
            bad_gzip(name, in.zs.msg ? in.zs.msg : "damaged data");
        // Input used up with room left in the chunk means inflate had nothing more to write, yet
        // saw no end. A full chunk may still have output pending, so the loop then goes round
        // again without input.
        if (rc == Z_BUF_ERROR || (left == 0 && in.zs.avail_out != 0))
            bad_gzip(name, "the stream ends before its end (truncated file)");
    }
}

}  // namespace

std::string gunzip(std::string_view bytes, const std::string& name, const InputLimits& limits) {
    InputWatch watch(name, "structure file", limits, true);
    const size_t keep = std::min(limits.max_bytes, limits.kept_while_measuring);
    std::string out;
    bool whole = true;
    inflate_members(bytes, name, [&](std::string_view chunk) {
        watch.add(chunk);
        // Once a chunk does not fit, whole stays false, so a later small chunk cannot be appended
        // after a gap. With keep at 100000, a second chunk of 65536 bytes would make 131072 and
        // stops the keeping.
        if (whole && out.size() + chunk.size() <= keep)
            out.append(chunk);
        else
            whole = false;
    });
    if (whole) return out;
    // Swapping frees the partial buffer, which clear() need not do, before the full size is
    // reserved.
    std::string().swap(out);
    out.reserve(watch.bytes());
    // No watch is needed here: the same input gives the same bytes, which the first pass has
    // already measured.
    inflate_members(bytes, name, [&](std::string_view chunk) { out.append(chunk); });
    return out;
}

std::string no_atoms_text(const std::string& name, int nonfinite_records) {
    std::string text = fatal_text::no_atoms_found;
    // Without a name the count of non-finite records is left out too, as both stand in the same
    // parentheses.
    if (name.empty()) return text;
    text += " (" + name;
    if (nonfinite_records > 0)
        text += format(": %d record%s with coordinates that are not finite numbers",
                       nonfinite_records, nonfinite_records == 1 ? "" : "s");
    return text + ")";
}

std::string no_model_text(int model, const std::string& name, const std::vector<int>& models) {
    std::string list;
    for (int m : models) list += (list.empty() ? "" : ", ") + std::to_string(m);
    return format("No model %d in %s (models: %s)\n", model, name.c_str(), list.c_str());
}

std::string no_chain_text(const std::string& chain, const std::string& name,
                          const std::vector<std::string>& chains, int model) {
    std::string list;
    for (const auto& c : chains) list += (list.empty() ? "" : ", ") + c;
    // Zero means no model is named; the PDB reader passes a model number only when reading an
    // ensemble.
    if (model != 0)
        return format("No chain %s in model %d of %s (chains of model %d: %s)\n", chain.c_str(),
                      model, name.c_str(), model, list.c_str());
    return format("No chain %s in %s (chains: %s)\n", chain.c_str(), name.c_str(), list.c_str());
}

std::string multi_model_note(const std::string& name, int model_count) {
    return format(
        "%s holds %d models; they are read one after the other as one molecule (choose one "
        "with --model=N, or average them with --ensemble)",
        name.c_str(), model_count);
}

}  // namespace kavo
