#pragma once
// Hotel room stays: one stay per room (hotel13.db of the site folder: room, check-in, check-out),
// and the stay list of a room, the outgoing calls of the room's extensions (mellek.dbf SAP = the
// room) between check-in and check-out, saved as a list of type "H" in the site's LST folder.

#include "common/datetime.h"
#include "platform/rights/rightproof.h"

#include <optional>
#include <string>
#include <vector>

namespace klv::hotel {

inline constexpr const char* kStayTable = "hotel13.db";

struct HotelStay {
    std::string room;
    DateTime checkIn;
    DateTime checkOut;

    enum class When { Ahead, UnderWay, Over };
    // Ahead: now is before check-in; under way: between the two; over: otherwise.
    When when(const DateTime& now) const;
};

class HotelStays {
public:
    explicit HotelStays(std::string siteFolder) : site_(std::move(siteFolder)) {}

    // Every stay, in table order. Throws DbError.
    std::vector<HotelStay> all() const;
    // Adds the room's stay; false when the room has one already.
    bool add(RightProof<rights::Hotel>, const HotelStay& stay);
    // Sets the room's check-in and check-out.
    void update(RightProof<rights::Hotel>, const HotelStay& stay);
    void remove(RightProof<rights::Hotel>, const std::string& room);

    // Writes the stay list of the room, a saved list, and returns its store's file name ("Room_" +
    // room made safe for a file name + "_" + the time stamp + ".lst.sqlite"); nullopt when the site has no monthly
    // table of the stay's months. Throws DbError or FileError.
    std::optional<std::string> writeStayList(const HotelStay& stay) const;

private:
    std::string site_;
};

}  // namespace klv::hotel
