/*
 * Strips SQL comments in two passes: block comments are cut out of a working copy first, then line
 * comments are dropped while the rest is copied into the result.
 */
#include "core/StripSQLComments.h"

std::string StripSQLComments(std::string_view Script)
{
    std::string text(Script);

    // Pass 1: block comments, always searching again from the start.
    for (;;) {
        const auto open = text.find("/*");
        if (open == std::string::npos)
            break;
        const auto close = text.find("*/", open + 2);
        if (close == std::string::npos)
            break;
        text.erase(open, close + 2 - open);
    }

    // Pass 2: line comments, in one walk.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            const auto eol = text.find_first_of("\r\n", i);
            // A "//" with no line end after it drops the rest of the text.
            if (eol == std::string::npos)
                break;
            // The CR or LF itself is not skipped, so the next round copies it and lines stay
            // apart.
            i = eol;
            continue;
        }
        out += text[i++];
    }
    return out;
}
