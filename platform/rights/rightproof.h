#pragma once
// Proof that the user at the desktop program holds a rights entry of its main menu. Only the
// rights check (CommandRights) makes one, and every store write that an entry guards takes one,
// so that a write the check did not allow does not build. The other programs (the batch program,
// the pricing library, the web server with its own rights) write through their own code, which
// no window reaches.

#include <string_view>
#include <type_traits>

namespace klv {

class CommandRights;
struct RightsForTests;  // testsupport: the proofs a test hands the code it drives

// The entries that guard stores, each by the main-menu item whose right menu.db keeps.
namespace rights {
#define KLV_RIGHTS_ENTRY(Name)                                                                                         \
    struct Name {                                                                                                      \
        static constexpr std::string_view entry = "mnu" #Name;                                                         \
    };
KLV_RIGHTS_ENTRY(Recalc)
KLV_RIGHTS_ENTRY(Imp)
KLV_RIGHTS_ENTRY(WorkPref)
KLV_RIGHTS_ENTRY(PasswSet)
KLV_RIGHTS_ENTRY(BatchSet)
KLV_RIGHTS_ENTRY(InterCity)
KLV_RIGHTS_ENTRY(TavKod)
KLV_RIGHTS_ENTRY(Dij)
KLV_RIGHTS_ENTRY(Szolg)
KLV_RIGHTS_ENTRY(Hon)
KLV_RIGHTS_ENTRY(Primer)
KLV_RIGHTS_ENTRY(Sites)
KLV_RIGHTS_ENTRY(Struct)
KLV_RIGHTS_ENTRY(CoGroup)
KLV_RIGHTS_ENTRY(Account)
KLV_RIGHTS_ENTRY(Holiday)
KLV_RIGHTS_ENTRY(Numbers)
KLV_RIGHTS_ENTRY(DisCount)
KLV_RIGHTS_ENTRY(CallData)
KLV_RIGHTS_ENTRY(MobEszk)
KLV_RIGHTS_ENTRY(Outgo)
KLV_RIGHTS_ENTRY(TotalRep)
KLV_RIGHTS_ENTRY(LstDel)
KLV_RIGHTS_ENTRY(Hotel)
KLV_RIGHTS_ENTRY(Called)
#undef KLV_RIGHTS_ENTRY
}  // namespace rights

template <class Entry>
class RightProof {
public:
    static constexpr std::string_view entry = Entry::entry;

private:
    RightProof() = default;
    friend class CommandRights;
    friend struct RightsForTests;
};

// A table that the windows of several entries keep: its writes take the proof of any of them.
template <class... Entries>
class RightOf {
public:
    template <class Entry>
    requires(std::is_same_v<Entry, Entries> || ...) RightOf(RightProof<Entry>) : entry_(Entry::entry) {}
    std::string_view entry() const { return entry_; }

private:
    std::string_view entry_;
};

// Writers that their caller points at a table (a text import, a grid's row edits) take the proof
// of the entry that guards the table named.
class AnyRight {
public:
    template <class Entry>
    AnyRight(RightProof<Entry>) : entry_(Entry::entry)
    {
    }
    std::string_view entry() const { return entry_; }

private:
    std::string_view entry_;
};

}  // namespace klv
