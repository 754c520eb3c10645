#include "calc/import/heldwarnings.h"

#include "platform/notify/notifier.h"

namespace klv::calc {

void HeldWarnings::show()
{
    // Taken first: a text shown must not come again should showing the next one throw.
    const std::vector<std::string> texts = std::move(texts_);
    texts_.clear();
    for (const std::string& text : texts)
        showWarning(text);
}

}  // namespace klv::calc
