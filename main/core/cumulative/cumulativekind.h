#pragma once
// The kinds of cumulative list: what a unit is, which call column holds it and whether the
// units hang in a tree of cost centres or trunk groups. The numbers are stored (GONGY.INI
// GType) and must not change.

#include <cstdint>
#include <optional>

namespace klv::cumulative {

enum class ListKind : uint8_t {
    Extensions = 0,            // extensions (mellek.dbf)
    CostCentreExtensions = 1,  // extensions under their cost centre (csoport.dbf tree)
    Pins = 3,                  // PIN codes (pinkod.dbf)
    Accounts = 4,              // account codes (account.dbf)
    CostCentrePins = 9,        // PIN codes under their cost centre (pinkod.dbf ID)
    TrunkGroups = 10,          // trunk ports under their trunk group (cogrp.db tree)
    Opened = 255,              // a saved list opened from a file
};

// The kind of a stored number; nullopt for a number that names no kind.
std::optional<ListKind> listKindFromNumber(int number);

constexpr bool isTreeKind(ListKind k)
{
    return k == ListKind::CostCentreExtensions || k == ListKind::CostCentrePins || k == ListKind::TrunkGroups;
}

constexpr bool isPinKind(ListKind k) { return k == ListKind::Pins || k == ListKind::CostCentrePins; }

constexpr bool isExtensionKind(ListKind k) { return k == ListKind::Extensions || k == ListKind::CostCentreExtensions; }

// The call column that carries the unit: "EXT", "PIN", "ACC" or "CO".
const char* unitCallColumn(ListKind k);

// Call directions by the first letter of the tariff id DK.
enum Direction { kLocal = 0, kMobile = 1, kDomestic = 2, kInternational = 3, kDirectionCount = 4 };

// "N" international, "M" mobile, "B" domestic long distance, anything else local.
constexpr Direction directionOf(char firstLetterOfDk)
{
    switch (firstLetterOfDk) {
    case 'N':
        return kInternational;
    case 'M':
        return kMobile;
    case 'B':
        return kDomestic;
    default:
        return kLocal;
    }
}

}  // namespace klv::cumulative
