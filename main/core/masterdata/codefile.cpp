/*
 * Writes the dialling-code table as ";"-separated text and replaces it from such text. The import
 * deletes every code, then reads each line, checks its code, resolves or creates its place through
 * PlaceNames and placeOfLine, and inserts the row, all in one transaction committed only after the
 * last line. Any failure is turned into a CodeFileError carrying the line number and text reached
 * so far, with the Refused key when there is one.
 */
#include "main/core/masterdata/codefile.h"

#include "common/textlines.h"
#include "main/core/masterdata/diallingcodes.h"
#include "main/core/masterdata/places.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "platform/text/trim.h"

#include <charconv>

namespace klv {

CodeFileError::CodeFileError(int line, std::string lineText, std::string key, std::string detail)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + " (" + lineText + "): " + key + detail : detail),
      line_(line),
      lineText_(std::move(lineText)),
      key_(std::move(key)),
      detail_(std::move(detail))
{
}

std::string exportCodeFile(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    Statement st = db.prepare(R"(SELECT k."KOD", h."Hely", k."Hely_ID" FROM "kodok.db" k
                                 LEFT JOIN "helynev.db" h ON h."Hely_ID" = k."Hely_ID" ORDER BY k."KOD")");
    std::string out = "KOD;HELY;HELY_ID\r\n";
    while (st.next())
        out += st.field(0).text() + ";" + st.field(1).text() + ";" + st.field(2).text() + "\r\n";
    return out;
}

namespace {

// The place a line names. A line without a name keeps the place of its id as it stands (a code
// whose place was missing is exported so); a name with an id names that place, created with the
// id when it has none.
int placeOfLine(RightProof<rights::TavKod> right, PlaceNames& places, Statement& placeById, const std::string& name,
                const std::string& idText)
{
    int id = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // The whole text must be a number: "77" gives 77, while "77a" is refused.
    if (ec != std::errc() || end != idText.data() + idText.size())
        throw Refused("@cNoPlaceId", ": " + idText);
    if (trimBlanks(name).empty())
        return id;
    placeById.bind("id", id);
    const bool known = placeById.next();
    // Reset after each lookup so the statement can be bound again for the next line.
    placeById.reset();
    if (known)
        places.rename(right, id, name);
    else
        places.insert(right, name, id);
    return id;
}

}  // namespace

int importCodeFile(RightProof<rights::TavKod> right, const std::string& sharedDataPath, std::string_view fileText)
{
    const std::string text = toUtf8Text(fileText);
    int imported = 0;
    int lineNumber = 0;
    // Declared outside the try so the catches can report the line being read when it failed.
    std::string line;
    try {
        Database db(sharedDataPath);
        Transaction tx(db);
        // The old codes are deleted inside the transaction, so a failure later leaves them in
        // place.
        db.execute(R"(DELETE FROM "kodok.db")");
        PlaceNames places(db);
        Statement insert = db.prepare(R"(INSERT INTO "kodok.db" ("KOD", "Hely_ID") VALUES (:kod, :hely))");
        Statement placeById = db.prepare(R"(SELECT 1 FROM "helynev.db" WHERE "Hely_ID" = :id)");
        LineReader lines(text);
        while (lines.next(line)) {
            lineNumber = static_cast<int>(lines.lineNumber());
            if (lineNumber == 1)
                continue;  // the header
            const size_t first = line.find(';');
            if (first == std::string::npos)
                continue;
            const std::string code = line.substr(0, first);
            const std::string rest = line.substr(first + 1);
            const size_t second = rest.find(';');
            const std::string idText = second == std::string::npos ? std::string() : rest.substr(second + 1);
            // Example: "0699;Budapest;" has an empty id and is skipped; "0699;Budapest" has no
            // second ";" and takes the place of that name.
            if (second != std::string::npos && idText.empty())
                continue;
            // The code is checked before its place is resolved, so a refused code creates no
            // place.
            checkNewCode(db, code);
            int place = 0;
            if (second == std::string::npos) {
                place = places.findOrCreate(right, rest);
            } else {
                const std::string name = rest.substr(0, second);
                // The file has no quotes: a fourth field is a place name that held a ";".
                if (idText.find(';') != std::string::npos)
                    throw Refused("@cPlaceSemicolon", ": " + name + ";" + idText.substr(0, idText.rfind(';')));
                place = placeOfLine(right, places, placeById, name, idText);
            }
            insert.bind("kod", code).bind("hely", place);
            insert.run();
            ++imported;
        }
        tx.commit();
    } catch (const Refused& r) {
        throw CodeFileError(lineNumber, line, r.key(), r.detail());
    } catch (const std::exception& e) {
        // A failure at or before the header gives no line and no text.
        throw CodeFileError(lineNumber > 1 ? lineNumber : 0, lineNumber > 1 ? line : std::string(), {}, e.what());
    }
    return imported;
}

}  // namespace klv
