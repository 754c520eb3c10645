#include "main/shell/progresslines.h"

namespace klv {

bool progressMemoRestarts(int currentLines) { return currentLines > kMaxProgressLines; }

}  // namespace klv
