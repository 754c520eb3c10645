#pragma once
// The saved lists a run places (a job's detail lists, and its cumulative list's copy), recorded
// in a file of the programs' own in the list folder (".klvlists/<run>.run") before each takes its
// place. A run that does not end (it failed, or its program was killed) is taken back: by itself
// when it fails, else by its rerun, which finds the record; each list goes only while its files
// are those the run placed. A run that ends well forgets its record, and its lists stay. The record
// is data: a name in it that is no plain name of the list folder is passed over, and a record
// that is not the programs' own file (a link, a pipe, a second name of another file) is set
// aside unread.

#include "main/core/lists/listclaim.h"

#include <string>
#include <vector>

namespace klv::lists {

class RunLists {
public:
    // The record of the run `run` (a name of the caller's: the job and its period) in lstFolder.
    RunLists(std::string lstFolder, std::string run);

    const std::string& run() const { return run_; }

    // A list about to take its place. Throws FileError.
    void record(const PlacedList& list);
    // A file of the run that is no saved list (path in the list folder): before it is made, with
    // no identity, and once made, with its identity. Throws FileError.
    void recordFile(const std::string& path, const std::optional<FileIdentity>& made);
    // Removes what the record names that is still as the run placed it, and the record: the names
    // of the lists and files removed. Throws FileError when a list cannot be removed (the record
    // stays for the next try).
    std::vector<std::string> takeBack();
    // The run ended well: its record goes, its lists stay. Throws FileError.
    void keep();

    // The runs with a record in lstFolder whose names begin with prefix.
    static std::vector<std::string> recorded(const std::string& lstFolder, const std::string& prefix);

private:
    void append(const std::string& line);

    std::string folder_;
    std::string run_;
    std::string path_;
};

}  // namespace klv::lists
