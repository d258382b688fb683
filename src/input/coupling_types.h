// The coupling types 0..5 and their constant tables.
#pragma once

namespace kavo {

// Size of the tables below, which share the type number as index. A new type needs an entry in
// each: a missing one would be null or zero, and the factors are divisors.
inline constexpr int no_dc_types = 6;

// The pair of each type, as reports name it.
inline constexpr const char* dc_type_names[no_dc_types] = {"N-H",  "CA-HA", "CA-C'",
                                                           "C'-N", "C'-HN", "H-H"};

inline constexpr double maxDIPCOUP[no_dc_types] = {24350.5172875806,    -60421.00068816512,
                                                   -15196.281506272859, 6124.316236257224,
                                                   -60421.00068816512,  -240236.22638553267};
inline constexpr double radiusInCubeDCTypes[no_dc_types] = {
    0.883887196732027,   0.7136902116828648,  0.28196192632863554,
    0.42601516310913484, 0.11290639162336669, 0.08218952905399854};
// Each factor is the product maxDIPCOUP * radiusInCubeDCTypes of type 0 divided by that of the
// type itself. For type 1: 21523 / -43122 = -0.499.
inline constexpr double dcNORMFACTORS[no_dc_types] = {1.0,
                                                      -0.4991227672784314,
                                                      -5.0231625890264935,
                                                      8.249400137058982,
                                                      -3.1549944012289135,
                                                      -1.0900591012398613};

}  // namespace kavo
