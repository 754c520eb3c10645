// libFuzzer target over the import readers (text, binary and the TELESIS preparation).

#include "calc/fuzz/fuzzreaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    klv::calc::fuzz::RunReadersOnInput(data, size);
    return 0;
}
