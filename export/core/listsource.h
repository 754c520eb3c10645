#pragma once
// What every list writer opens first: the table's folder, the columns to write and the name
// tables; and the target file, which appears under its name only when complete.

#include "export/core/exportcolumns.h"
#include "export/core/namelookups.h"
#include "platform/fs/atomicfile.h"
#include "platform/store/database.h"

namespace klv::exporter {

struct ListSource {
    explicit ListSource(const ExportRequest& request)
        : db(request.folder), columns(LoadExportColumns(db, request)), names(db)
    {
    }
    Database db;
    ExportColumns columns;
    NameLookups names;
};

// Throws FileError when the target's temporary file could not be made.
inline void requireOpen(const AtomicFile& file)
{
    if (!file.isOpen())
        throw FileError(file.error());
}

// Renames the complete file over the target; throws FileError when anything failed.
inline void commitOrThrow(AtomicFile& file)
{
    if (const FsResult done = file.commit(); !done)
        throw FileError(done.error);
}

}  // namespace klv::exporter
