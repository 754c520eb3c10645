#pragma once
// TESZKOZ.DB, the site's register of mobile devices: which devices exist, who owns each (an
// extension or a PIN code) and whether their bill items are billed to the owner; with the
// owner lists the register's window offers.

#include "platform/rights/rightproof.h"
#include "platform/store/database.h"

#include <string>
#include <vector>

namespace klv::mobile {

// The entry that stands for "no owner" at the head of both owner lists.
inline constexpr const char* kNoOwner = "--- Nincs ---";

struct Owner {
    std::string code;
    std::string name;
};

struct Device {
    std::string owner;   // TULAJDONOS
    std::string number;  // ESZKOZ
    bool billable = false;
    bool pinOwner = false;  // RENDELVE "P"
};

class DeviceRegister {
public:
    explicit DeviceRegister(Database& site) : db_(site) {}

    // The owners of one kind: the "no owner" entry, then every row of mellek.dbf by MELLEK (or
    // of pinkod.dbf by KOD) with its name; a code of several versions appears once per version.
    std::vector<Owner> owners(bool pin);
    // Every device, by number.
    std::vector<Device> devices();

    void insert(RightProof<rights::MobEszk>, const Device& device);
    // Rewrites the rows of the device numbered oldNumber.
    void update(RightProof<rights::MobEszk>, const std::string& oldNumber, const Device& device);
    // Deletes the rows of the number; its bill items stay.
    void remove(RightProof<rights::MobEszk>, const std::string& number);
    // Every device of the bill items that `known` lacks (compared without regard to case),
    // in ascending order, registered with no owner, billable, an extension owner.
    std::vector<Device> registerFromBills(RightProof<rights::MobEszk>, const std::vector<Device>& known);

private:
    Database& db_;
};

// How a device is drawn: "P:" or "M:" and the owner's code, and the owner's name; a code that is
// not in the list of its kind, or the "no owner" entry, shows no code and "--- Nincs ---" as the
// name.
struct OwnerText {
    std::string kindAndCode;
    std::string name;
};
OwnerText ownerText(const Device& device, const std::vector<Owner>& ownersOfKind);

// The index of the first entry of the code; -1 when there is none.
int ownerIndex(const std::vector<Owner>& owners, const std::string& code);

}  // namespace klv::mobile
