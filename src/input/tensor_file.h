// A tensor as a user gives it: a JSON file that the program wrote (a tensor
// object, or a whole run document, whose simulated tensor is taken), or the
// five numbers Da(NH),R,alpha,beta,gamma as the report prints them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"

namespace kavo {

struct TensorSource {
    Saupe saupe{};
    std::string description;  // what the report says of where it came from
};

// "Da,R,alpha,beta,gamma": Da(NH) in Hz, R, and the z-y-z Euler angles in
// degrees of one of the tensor's four frames; nothing for any other text.
// Fatal for values whose order matrix has an element beyond +-1 (as for a
// JSON tensor).
std::optional<TensorSource> tensor_from_values(std::string_view text);

// The tensor of a JSON document: an object with "eigenvalues" (Azz, Ayy,
// Axx) and "eigenvectors" (one row per axis z, y, x), or a run document with
// such an object under "tensor". Fatal (naming `file`) for anything else.
TensorSource tensor_from_json(const std::string& content, const std::string& file);

}  // namespace kavo
