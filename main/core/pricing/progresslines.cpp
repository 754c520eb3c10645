/*
 * Decides when the progress memo starts again: only once it holds more than kMaxProgressLines
 * lines, so at exactly 500 it still grows.
 */
#include "main/core/pricing/progresslines.h"

namespace klv {

bool progressMemoRestarts(int currentLines) { return currentLines > kMaxProgressLines; }

}  // namespace klv
