#pragma once
// The text lines of a printed unit list: a caption line and one line per unit, the cells in
// columns as wide as their widest text, each line cut to the page's width in characters.

#include <string>
#include <vector>

namespace klv::dept {

struct PrintLines {
    std::string captions;
    std::vector<std::string> rows;
};

// cells: per row the key and the detail cells, in the order of the captions.
PrintLines unitPrintLines(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& cells,
                          int pageChars);

}  // namespace klv::dept
