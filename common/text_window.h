// A text file read in large blocks for searches that look closely at only a
// few places: the few texts they look for are rare, so a search runs over a
// whole block at once and, at a candidate, looks back to where its piece of
// the text begins. Each round hands out a range to search, with the bytes
// before it that a piece can begin at and the bytes after it that a piece
// can reach into in the same buffer.
//
// The text is what the C run-time's text mode reads: a Ctrl-Z ends it, and
// a CR before an LF belongs to the newline. The window hands out the bytes
// as the platform reads them, so a search stops at a Ctrl-Z itself and
// never counts a CR before an LF; all other bytes, a lone CR among them,
// stand where text mode puts them.
#ifndef QUILLBAY_TEXT_WINDOW_H
#define QUILLBAY_TEXT_WINDOW_H

#include <stddef.h>
#include <stdint.h>

#include "platform.h"

enum {
    WINDOW_BLOCK = 64 * 1024,   // bytes asked of each read
    WINDOW_REACH = 260,         // longest piece, with room to spare
    WINDOW_PADDING = 64,        // zero bytes after the end of the text
    TEXT_END_MARK = 0x1A        // Ctrl-Z: text mode reads nothing after it
};

struct text_window {
    plat_text_file file;
    size_t block;          // bytes asked of each read: WINDOW_BLOCK, less in tests
    const char* begin;     // the range to search this round
    const char* end;
    // The bytes at hand end here: WINDOW_REACH bytes after end, or at the
    // end of the file, when WINDOW_PADDING zero bytes follow.
    const char* limit;
    bool at_end;           // the file has nothing after limit
    int64_t offset;        // position in the text of data[0]
    const char* line_seen; // newlines before this are accounted for
    int64_t line_start;    // position of the first byte after the last of them
    char data[2 * WINDOW_REACH + WINDOW_BLOCK + WINDOW_PADDING];
};

// Starts reading an open file, block bytes at a time (at most WINDOW_BLOCK).
void text_window_open(text_window* window, plat_text_file file, size_t block);

// Moves on to the next range. False when the file has no bytes left to
// search.
bool text_window_next(text_window* window);

// Where the piece that holds at begins: pieces are runs of piece_size bytes
// counted from the start of each line. at lies in the current range and is
// no earlier than at the last call; the result is no earlier than begin -
// WINDOW_REACH, and lies in the buffer.
const char* text_window_piece_start(text_window* window, const char* at, size_t piece_size);

#endif
