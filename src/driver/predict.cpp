#include "driver/predict.h"

namespace kavo {

int run_kavo(int, char**, std::FILE*) { return 0; }

} // namespace kavo
