#include "text_window.h"

#include <string.h>

void text_window_open(text_window* window, plat_text_file file, size_t block)
{
    window->file = file;
    window->block = block > 0 && block < (size_t)WINDOW_BLOCK ? block : (size_t)WINDOW_BLOCK;
    window->begin = window->end = window->limit = window->data;
    window->at_end = false;
    window->offset = 0;
    window->line_seen = window->data;
    window->line_start = 0;
}

// Accounts for the newlines before upto: only the last one matters.
static void see_newlines(text_window* window, const char* upto)
{
    for (const char* p = upto; p > window->line_seen;) {
        if (*--p == '\n') {
            window->line_start = window->offset + (p + 1 - window->data);
            break;
        }
    }
    window->line_seen = upto;
}

bool text_window_next(text_window* window)
{
    if (window->at_end)
        return false;
    // Keep what the next range can look back at or has not searched yet.
    see_newlines(window, window->end);
    const char* keep = window->end - window->data > WINDOW_REACH
                           ? window->end - WINDOW_REACH
                           : window->data;
    const size_t kept = (size_t)(window->limit - keep);
    const size_t searched = (size_t)(window->end - keep);
    memmove(window->data, keep, kept);
    window->offset += keep - window->data;
    window->begin = window->line_seen = window->data + searched;

    // Read one block, so that the reads stay at the same places in the file
    // as the pages the system holds it in; but at least enough for a range
    // with the bytes after it that a piece can reach into. A read may hand
    // out less than it was asked for.
    size_t wanted = kept + window->block;
    if (wanted < searched + WINDOW_REACH + 1)
        wanted = searched + WINDOW_REACH + 1;
    size_t have = kept;
    while (have < wanted) {
        const int got = plat_text_read(window->file, window->data + have, (int)(wanted - have));
        if (got <= 0) {
            window->at_end = true;
            break;
        }
        have += (size_t)got;
    }
    window->limit = window->data + have;
    memset(window->data + have, 0, WINDOW_PADDING);
    window->end = window->at_end ? window->limit : window->limit - WINDOW_REACH;
    return window->begin < window->end;
}

const char* text_window_piece_start(text_window* window, const char* at, size_t piece_size)
{
    see_newlines(window, at);
    const int64_t position = window->offset + (at - window->data);
    const int64_t into_line = position - window->line_start;
    const int64_t start = position - into_line % (int64_t)piece_size;
    return window->data + (start - window->offset);
}
