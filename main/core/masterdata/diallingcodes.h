#pragma once

#include "platform/rights/rightproof.h"

// Dialling codes (kodok.db, shared data folder): each code names the place pricing shows for
// numbers that begin with it. A code that does not begin with "0" is local, one that begins
// with "0" but not "00" domestic long distance, one that begins with "00" international.

#include <string>
#include <vector>

namespace klv {

class Database;

enum class CodeKind { All = 0, Local = 1, National = 2, International = 3 };
enum class CodeOrder { Code = 0, Name = 1 };

struct CodeLine {
    std::string code;
    std::string place;  // empty when the code's place is missing
};

// The SQL condition on a code column that keeps the codes of a kind ("1" for All).
std::string codeKindCondition(CodeKind kind, const std::string& column);

// A dialling code is not blank ("@cCodeEmpty"), fits its column ("@cTooLong") and is stored once
// ("@cCodeExists"), whatever a window's filter shows.
void checkNewCode(Database& db, const std::string& code);

class DiallingCodes {
public:
    explicit DiallingCodes(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // The codes of a kind with their place names, by code or by name. Throws DbError.
    std::vector<CodeLine> lines(CodeKind kind, CodeOrder order) const;
    // Every place name, by name.
    std::vector<std::string> placeNames() const;
    // True when the code is stored, listed or not.
    bool exists(const std::string& code) const;
    // A new code (checkNewCode) with the place of that name (PlaceNames::findOrCreate).
    void add(RightProof<rights::TavKod>, const std::string& code, const std::string& placeName);
    // Gives a code the place of that name (PlaceNames::findOrCreate).
    void setPlace(RightProof<rights::TavKod>, const std::string& code, const std::string& placeName);
    void remove(RightProof<rights::TavKod>, const std::string& code);

private:
    std::string folder_;
};

}  // namespace klv
