// Another program writing a site while a person's question waits in this one, as a process of its
// own: a second desktop user's text import of a table, or the web's administration edit of an
// extension's name. It waits for no lock: a store another program held would refuse it at once.
//
//   main_writerchild import <site folder> <table> <file>   exit 0 when the import was written
//   main_writerchild webedit <site folder> <code> <name>   exit 0 when the extension changed
// Anything else it meets is said on standard error, with exit code 1.

#include "platform/fs/filecontent.h"
#include "platform/store/database.h"
#include "platform/tableio/tableimport.h"
#include "web/core/masterstore.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: import <site> <table> <file> | webedit <site> <code> <name>" << std::endl;
        return 1;
    }
    const std::string mode = argv[1];
    klv::Database::setDefaultBusyTimeoutMs(0);
    try {
        klv::Database site(argv[2]);
        if (mode == "import") {
            const klv::FileRead file = klv::readFileBytes(argv[4]);
            const klv::ImportResult r = klv::importDelimitedText(site, argv[3], file.bytes, ';', {});
            if (r.outcome != klv::ImportOutcome::Done) {
                std::cerr << "import not written: " << r.refusal << std::endl;
                return 1;
            }
            return 0;
        }
        if (mode == "webedit") {
            klv::web::UnitForm unit;
            unit.name = argv[4];
            if (const std::optional<std::string> why = klv::web::updateExtension(site, argv[3], std::nullopt, unit)) {
                std::cerr << *why << std::endl;
                return 1;
            }
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::cerr << "unknown mode " << mode << std::endl;
    return 1;
}
