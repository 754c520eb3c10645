#pragma once
// What the pricing run works out for one call, reset for every row of the work table.

#include <cstdint>
#include <string>

namespace klv::calc {

struct CallState {
    std::string trunkPort;  // CO key: trimmed, zero-filled on the left to 12
    std::string extension;
    std::string place;           // AREA
    std::string official = "I";  // OFFICIAL
    double price = 0;            // N_VAL
    std::string tariffId;        // DK
    int64_t chargeGroup = 0;     // DIJCSOP
    std::string zone;            // ZONA
    double connectionFee = 0;    // K_DIJ
    int64_t callId = 0;          // CALLID
    std::string costCentre = "      ";
    std::string costCentreOfExtension = "      ";
    std::string costCentreOfPin = "      ";
    std::string extensionName;
    bool ticket = false;  // BESZEDJEGY: a call ticket is printed
    double priceFactor = 1;
    std::string pinDigits;
    std::string calledDigits;
    // From the trunk port (and the tariff's IMOD).
    bool metered = false;
    int64_t minTime = 0;
    int64_t maxTime = 0;
    int64_t deduction = 0;
    // From the trunk group.
    int64_t package = 0;
    std::string prefix;
    bool dropFirstDigit = false;
    bool internal = false;
};

}  // namespace klv::calc
