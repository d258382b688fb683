// Constants that several parts of the program share, each defined once.
#pragma once

namespace kavo {

// pi as the simulation, the medium and the reference kernels turn degrees
// into radians: ten digits. Every printed figure of a run depends on it, so
// it is kept, not replaced by a more precise value.
inline constexpr double pi_ten_digits = 3.141592654;

// pi of the tensor angles (eight digits), with which their printed degrees
// are converted.
inline constexpr double pi_eight_digits = 3.14159265;

// pi to double precision, for the computations added later (charged media,
// tensor uncertainty).
inline constexpr double pi_double = 3.14159265358979323846;

// A coupling of 1000 Hz or more marks a record that was not measured: it is
// predicted and listed, but takes no part in statistics or fits.
inline constexpr double not_measured = 1000.0;

}  // namespace kavo
