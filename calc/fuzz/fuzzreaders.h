#pragma once
// One fuzz input through the import readers: its first bytes choose a reader and make up an
// exchange record layout, the rest is the raw file. Aborts when a reader breaks a promise (a
// call without a valid date, text that is not UTF-8); a crash, a hang or a sanitizer report is
// a failure by itself. Shared by the libFuzzer target and the regression replay test.

#include <cstddef>
#include <cstdint>

namespace klv::calc::fuzz {

void RunReadersOnInput(const uint8_t* data, size_t size);

}  // namespace klv::calc::fuzz
