// The log verdict looks at the log piece by piece: a line, or a run of 258
// characters of a longer one; the first piece that holds a verdict text at
// the start of a character, before any NUL, decides, and within it the text
// that comes first in the table. The texts are rare, so whole blocks are
// searched for places where one of them may begin (log_candidates.h), and
// only there is the piece looked at.
#include "log_search.h"

#include <string.h>

#include "log_candidates.h"
#include "mbtext.h"
#include "text_window.h"
#include "verdict_texts.h"

namespace {

// A piece of the log is at most this many characters.
enum { LOG_PIECE = 258 };

// The candidate search reads past the end of the range, into the bytes a
// piece can reach into or the zeros after the end of the text.
static_assert((int)PAIR_DISTANCE <= (int)WINDOW_PADDING, "the window holds what the search reads");

// Whether the piece shows a character that begins at at: no NUL before it
// ends the piece's text, and the walk over the characters from the piece's
// start lands on it.
bool starts_character_in_piece(const char* piece, const char* at)
{
    if (memchr(piece, '\0', (size_t)(at - piece)) != NULL)
        return false;
    const char* p = piece;
    while (p < at)
        p += mb_is_lead((unsigned char)*p) ? 2 : 1;
    return p == at;
}

}  // namespace

int search_log(plat_text_file log, size_t block)
{
    static const candidate_search how = candidate_search_best();
    text_window window;
    text_window_open(&window, log, block);
    int best = VERDICT_COUNT;          // the best entry found so far
    int64_t best_piece = -1;           // position of the piece it lies in
    while (text_window_next(&window)) {
        for (const char* at = next_log_candidate(how, window.begin, window.end); at != NULL;
             at = next_log_candidate(how, at + 1, window.end)) {
            if (*at == TEXT_END_MARK)
                return best < VERDICT_COUNT ? VERDICT_TEXTS[best].code : VERDICT_CLEAN;
            const char* piece = NULL;
            for (int i = 0; i < best; ++i) {
                const char* text = VERDICT_TEXTS[i].text;
                const size_t length = strlen(text);
                if (*at != *text || memcmp(at, text, length) != 0)
                    continue;
                if (piece == NULL) {
                    piece = text_window_piece_start(&window, at, LOG_PIECE);
                    const int64_t position = window.offset + (piece - window.data);
                    // The first piece with a match decides; a later one
                    // cannot change that.
                    if (best < VERDICT_COUNT && position != best_piece)
                        return VERDICT_TEXTS[best].code;
                    if (!starts_character_in_piece(piece, at))
                        break;
                    best_piece = position;
                }
                if (at + length > piece + LOG_PIECE)
                    continue;   // cut by the end of the piece
                best = i;
                if (best == 0)
                    return VERDICT_TEXTS[0].code;
                break;   // later entries rank lower
            }
        }
    }
    return best < VERDICT_COUNT ? VERDICT_TEXTS[best].code : VERDICT_CLEAN;
}
