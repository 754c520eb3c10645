#pragma once
// The names of a list folder's saved lists, kept so that whether a name is taken, in any ASCII
// case of its letters, is answered in the same time however many lists the folder holds: the
// programs' own file ".klvlists/names.sqlite" in the folder holds each name a list was placed
// under, by its key (the name in lower case). It is a guide only: the files on the disk decide,
// and a name whose files are gone counts as free. It is made from the folder the first time it is
// needed; names of lists copied in by hand since are added when a save dialog finds them. Its rows
// are data: a row whose name is no plain list name of the folder, or not the name of its key and
// its file, is no guide: the folder is read for that name, and the row put right under its claim. An index that is not the programs' own file (a link, a second name of
// another file, a pipe) is set aside and made anew.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// The folder of the programs' own files in a list folder (".klvlists/", ending in "/"): name
// claims, the names' index, the move's lock, the records of job runs. made: made when missing
// (throws FileError when it cannot be).
std::string listOwnFolder(const std::string& lstFolder, bool made = true);

// The key of a list name among the programs' own files: its letters in lower case, a long name
// shortened with a digest of it, so that the key and what is added to it stay a file name.
std::string listKey(const std::string& name);

// Whether name can be a saved list's name in its folder: a plain name of the folder (no "/" nor
// NUL, not "." or ".."), short enough for its files. A name read from the
// programs' own files (the index of names, a claim's note, a run's record) is used only then.
bool isPlainListName(const std::string& name);
// The same, or a FileError naming where the name was read and the folder.
void requirePlainListName(const std::string& name, const std::string& lstFolder);

// Whether anything (a file, a link, a folder) is at path; a link is not followed.
bool nameThere(const std::string& path);

// Whether the folder holds anything under the exact name of a list's store or units file (its
// ".txt" ending in any case).
bool listFilesThere(const std::string& lstFolder, const std::string& name);
// The units file of the list `name`: "<name>.txt", its ending in any case (the usual one first);
// nullopt when there is none.
std::optional<std::string> unitsFileThere(const std::string& lstFolder, const std::string& name);
// The list a file of the folder belongs to by its name: a store's or a units file's base name.
std::optional<std::string> listOfFile(const std::string& file);

class ListNames {
public:
    explicit ListNames(std::string lstFolder);
    ~ListNames();
    ListNames(const ListNames&) = delete;
    ListNames& operator=(const ListNames&) = delete;

    // The name under which the folder holds a list of `name` in any case of its letters (a store
    // or a units file): the exact name when its files are there, else the one the index knows
    // while its files are there; nullopt when none.
    std::optional<std::string> find(const std::string& name);
    // The index knows a name whose files are gone: forgotten; a row that names no list of the
    // folder is put right from the folder. Only under the name's claim.
    void forgetIfGone(const std::string& name);
    // A list is placed under `name`: known from now on. Throws DbError or FileError.
    void add(const std::string& name);
    // Files found in the folder by reading it (stores and units files): the names the index
    // lacks are added (a failure is logged; the index is a guide).
    void learn(const std::vector<std::string>& files);

private:
    Database& index();
    // The name the index knows for a key, and the file it was known by; a row that names no list
    // of the folder under that key throws FileError.
    std::optional<std::pair<std::string, std::string>> known(const std::string& key);
    // The name the folder itself holds a list of `name` under, in any case, read from the folder.
    std::optional<std::string> fromFolder(const std::string& name) const;
    bool stillThere(const std::pair<std::string, std::string>& known) const;

    std::string folder_;
    std::string path_;
    std::unique_ptr<Database> db_;
};

}  // namespace klv::lists
