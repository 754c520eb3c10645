/*
 * Holds the window language in an atomic int, clamped into Hungarian..Romanian on each store.
 */
#include "platform/words/language.h"

#include <algorithm>
#include <atomic>

namespace klv {

namespace {
std::atomic<int> gLanguage{kHungarian};
}

int clampLanguage(int lang) { return std::clamp(lang, kHungarian, kRomanian); }

int currentLanguage() { return gLanguage.load(); }

void setCurrentLanguage(int lang) { gLanguage.store(clampLanguage(lang)); }

}  // namespace klv
