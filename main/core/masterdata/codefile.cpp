#include "main/core/masterdata/codefile.h"

#include "common/textlines.h"
#include "common/utf8text.h"
#include "main/core/masterdata/columnfit.h"
#include "main/core/masterdata/places.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "platform/text/trim.h"

#include <charconv>

namespace klv {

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

int importCodeFile(const std::string& sharedDataPath, std::string_view fileText)
{
    const std::string text = toUtf8Text(fileText);
    int imported = 0;
    try {
        Database db(sharedDataPath);
        Transaction tx(db);
        db.execute(R"(DELETE FROM "kodok.db")");
        Statement insert = db.prepare(R"(INSERT INTO "kodok.db" ("KOD", "Hely_ID") VALUES (:kod, :hely))");
        Statement placeById = db.prepare(R"(SELECT COUNT(*) FROM "helynev.db" WHERE "Hely_ID" = :id)");
        // Texts longer than their column would be stored cut: two codes alike in their first 16
        // characters would then be one code twice, a place name would differ from the file's.
        const int codeWidth = columnWidth(db, "kodok.db", "KOD");
        const int nameWidth = columnWidth(db, "helynev.db", "Hely");
        const auto longer = [](std::string_view field, int width) {
            while (!field.empty() && field.back() == ' ')
                field.remove_suffix(1);
            return width > 0 && utf8Length(field) > static_cast<size_t>(width);
        };
        LineReader lines(text);
        std::string line;
        while (lines.next(line)) {
            const uint64_t lineNumber = lines.lineNumber();
            if (lineNumber == 1)
                continue;  // the header
            const size_t first = line.find(';');
            if (first == std::string::npos)
                continue;
            const std::string code = line.substr(0, first);
            const std::string rest = line.substr(first + 1);
            const size_t second = rest.find(';');
            const auto refuse = [&](const std::string& why) {
                return CodeFileError("line " + std::to_string(lineNumber) + " (" + line + "): " + why);
            };
            // A blank code would be stored empty, a code no number begins with; a blank place
            // name would name the code's calls with nothing (and rename the place of an id).
            const auto checkTexts = [&](const std::string& name) {
                if (trimBlanks(code).empty())
                    throw refuse("no dialling code");
                if (longer(code, codeWidth))
                    throw refuse("the dialling code is longer than " + std::to_string(codeWidth) + " characters");
                if (trimBlanks(name).empty())
                    throw refuse("no place name");
                if (longer(name, nameWidth))
                    throw refuse("the place name is longer than " + std::to_string(nameWidth) + " characters");
            };
            int place = 0;
            if (second == std::string::npos) {
                checkTexts(rest);
                place = findOrCreatePlace(db, rest);
            } else {
                const std::string name = rest.substr(0, second);
                const std::string idText = rest.substr(second + 1);
                if (idText.empty())
                    continue;
                checkTexts(name);
                // The file has no quotes: a fourth field is a place name that held a ";".
                if (idText.find(';') != std::string::npos)
                    throw refuse("a place name cannot hold \";\"");
                const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), place);
                if (ec != std::errc() || end != idText.data() + idText.size())
                    throw CodeFileError("'" + idText + "' is no place id");
                placeById.bind("id", place);
                placeById.next();
                const bool known = placeById.field(0).integer() > 0;
                placeById.reset();
                if (known)
                    db.execute(R"(UPDATE "helynev.db" SET "Hely" = :nev WHERE "Hely_ID" = :id)",
                               {{"nev", name}, {"id", place}});
                else
                    db.execute(R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (:id, :nev))",
                               {{"id", place}, {"nev", name}});
            }
            insert.bind("kod", code).bind("hely", place);
            insert.run();
            ++imported;
        }
        tx.commit();
    } catch (const CodeFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw CodeFileError(e.what());
    }
    return imported;
}

}  // namespace klv
